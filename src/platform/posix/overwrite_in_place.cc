#include "platform/posix/overwrite_in_place.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/vfs.h>

#include <cerrno>

namespace orvanel {

namespace {

// Magic numbers of statfs's f_type (linux/magic.h).
constexpr long kExt = 0xEF53;  // ext2, ext3 and ext4 alike
constexpr long kXfs = 0x58465342;
constexpr long kTmpfs = 0x01021994;

int Allocate(int fd, int mode, uint64_t size) {
  int r;
  do {
    r = ::fallocate(fd, mode, 0, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

bool BackInPlace(int fd, uint64_t size) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  const long type = static_cast<long>(fs.f_type);
  if (type != kExt && type != kXfs && type != kTmpfs) return false;
  if (size == 0) return true;
  // The range lies inside the file, so the size stays; only holes (and
  // data an ext4 inode keeps inline) get blocks.
  if (Allocate(fd, 0, size) != 0) return false;
  // An XFS file may share blocks with a copy (cp makes reflinks where it
  // can); an overwrite of those needs new ones.
  if (type == kXfs && Allocate(fd, FALLOC_FL_UNSHARE_RANGE, size) != 0) return false;
  return true;
}

}  // namespace orvanel
