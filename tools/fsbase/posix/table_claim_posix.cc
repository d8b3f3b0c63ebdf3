#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "fsbase/byte_locks.h"
#include "fsbase/system.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

TableClaim::Result OpenToClaim(const Dir& dir, const char* name, intptr_t* handle) {
  const int fd =
      openat(static_cast<int>(dir.native()), name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? TableClaim::Result::kMissing : TableClaim::Result::kRefused;
  *handle = fd;
  return TableClaim::Result::kClaimed;
}

// An engine's shared flock, held for as long as it has the table open,
// makes this one fail: the table counts as in use.
bool TakeWholeFileSignal(intptr_t handle) {
  return flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0;
}

bool TakeRangeSignal(intptr_t handle, const orvanel_maintenance::WriterSignal& signal) {
  return LockBytes(handle, signal.offset, signal.length);
}

}  // namespace orvanel::fsbase
