// What a tool learns of a failed packaging beyond its result and message:
// the system code of the step that failed, which the message carries as
// text ("NT #2") for a reader of it.

#ifndef ORVANEL_CATALOG_PACKAGING_CODE_H_
#define ORVANEL_CATALOG_PACKAGING_CODE_H_

namespace orvanel {

// The code of the step that failed in this thread's last CompressCatalog;
// 0 when none failed or the failure carries none.
unsigned long LastPackagingCode();

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_PACKAGING_CODE_H_
