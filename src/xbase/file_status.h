// The results the table store gives, as Status values: a File's result (a
// system error code, 0 for success) passed on, and the codes the store
// gives of its own, named after system_error.h.

#ifndef ORVANEL_XBASE_FILE_STATUS_H_
#define ORVANEL_XBASE_FILE_STATUS_H_

#include "platform/status.h"
#include "platform/system_error.h"

namespace orvanel {

inline Status FromSeam(unsigned long code) { return Status::FromCode(code); }

// A file that is not what its format says (13).
inline Status InvalidData() { return Status::FromCode(system_error::kInvalidData); }
// A file or table the store does not write, or writes no more (5).
inline Status AccessDenied() { return Status::FromCode(system_error::kAccessDenied); }
// A call the object cannot take in its present state (87).
inline Status InvalidParameter() { return Status::FromCode(system_error::kInvalidParameter); }
// No room left: in the file's 32-bit offsets or counts (112).
inline Status DiskFull() { return Status::FromCode(system_error::kDiskFull); }

}  // namespace orvanel

#endif  // ORVANEL_XBASE_FILE_STATUS_H_
