#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "fsbase/byte_locks.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

namespace {

struct flock Range(short type, uint64_t start, uint64_t length) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(start);
  lock.l_len = static_cast<off_t>(length);
  return lock;
}

}  // namespace

bool LockBytes(intptr_t native, uint64_t start, uint64_t length) {
  struct flock lock = Range(F_WRLCK, start, length);
  return fcntl(static_cast<int>(native), F_OFD_SETLK, &lock) == 0;
}

bool BytesWriteLocked(int fd, uint64_t start, uint64_t length) {
  // Asking for a shared lock reports only an exclusive one held elsewhere,
  // which is what every writer takes.
  struct flock lock = Range(F_RDLCK, start, length);
  // An open-file-description query also sees the locks of this process's
  // other descriptions, and classic locks of every other process; a kernel
  // that has no such query is asked the classic way.
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    lock = Range(F_RDLCK, start, length);
    if (fcntl(fd, F_GETLK, &lock) != 0) return false;
  }
  return lock.l_type != F_UNLCK;
}

}  // namespace orvanel::fsbase
