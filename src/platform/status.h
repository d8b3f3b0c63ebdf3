// The result of an operation below the library's faces: success, or the
// Windows system error code (system_error.h names them) that says why it
// failed. The faces turn it into their own results and "NT #%ld" messages;
// below them every function that can fail returns one, so that a failure is
// never mistaken for success by a caller that reads 0, 1 or a code in three
// different ways.
//
// A Status is one integer: it is built, copied and compared without
// allocating, so the commit path pays nothing for carrying it.
//
//   Status s = file->Write(offset, bytes, n);
//   if (!s.ok()) return s;
//   ...
//   if (s.code() == system_error::kDiskFull) ...

#ifndef ORVANEL_PLATFORM_STATUS_H_
#define ORVANEL_PLATFORM_STATUS_H_

#include "platform/system_error.h"

namespace orvanel {

// [[nodiscard]]: a Status dropped on the floor is a failure nobody heard of.
class [[nodiscard]] Status {
 public:
  // Success.
  constexpr Status() noexcept : code_(0) {}

  // The result a system error code stands for: success for 0, else that
  // failure. Codes are the ones system_error.h names (or the system's own,
  // passed on as it gave them).
  static constexpr Status FromCode(unsigned long code) noexcept { return Status(code); }

  constexpr bool ok() const noexcept { return code_ == 0; }
  // 0 for success.
  constexpr unsigned long code() const noexcept { return code_; }

  friend constexpr bool operator==(Status a, Status b) noexcept { return a.code_ == b.code_; }
  friend constexpr bool operator!=(Status a, Status b) noexcept { return a.code_ != b.code_; }

 private:
  constexpr explicit Status(unsigned long code) noexcept : code_(code) {}

  unsigned long code_;
};

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_STATUS_H_
