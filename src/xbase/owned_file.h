// The seam's opens as the table store uses them: the file owned by the
// caller, the result a Status.

#ifndef ORVANEL_XBASE_OWNED_FILE_H_
#define ORVANEL_XBASE_OWNED_FILE_H_

#include <memory>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

inline Status OpenOwnedFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) {
  File* file = nullptr;
  const Status s = Status::FromCode(File::Open(path, mode, &file));
  out->reset(file);
  return s;
}

inline Status OpenOwnedExclusive(const char* path, bool create, const LockRange* ranges,
                                 size_t count, std::unique_ptr<File>* out) {
  File* file = nullptr;
  const Status s = Status::FromCode(File::OpenExclusive(path, create, ranges, count, &file));
  out->reset(file);
  return s;
}

// A seam call's code as a Status.
inline Status FromSeam(unsigned long code) { return Status::FromCode(code); }

}  // namespace orvanel

#endif  // ORVANEL_XBASE_OWNED_FILE_H_
