// A File's result (a system error code, 0 for success) as the Status the
// table store passes on.

#ifndef ORVANEL_XBASE_FILE_STATUS_H_
#define ORVANEL_XBASE_FILE_STATUS_H_

#include "platform/status.h"

namespace orvanel {

inline Status FromSeam(unsigned long code) { return Status::FromCode(code); }

}  // namespace orvanel

#endif  // ORVANEL_XBASE_FILE_STATUS_H_
