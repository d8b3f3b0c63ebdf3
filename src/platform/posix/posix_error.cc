/*
 * Translates errno values into the Windows system error codes the library reports. Most of it is a
 * fixed table; ENOENT is the case that needs context, because Windows separates a missing file
 * from a missing directory. A caller that holds the path can have the parent directory examined,
 * while one without it chooses through a flag.
 */
#include "platform/posix/posix_error.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/system_error.h"

namespace orvanel {

unsigned long WindowsErrorFromErrno(int error, bool is_directory_lookup) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return is_directory_lookup ? system_error::kPathNotFound : system_error::kFileNotFound;
    // These mean that the path itself could not be followed, so the result is 3 whatever the flag
    // says.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return system_error::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return system_error::kAccessDenied;
    case EROFS:
      return system_error::kWriteProtect;
    case EMFILE:
    case ENFILE:
      return system_error::kTooManyOpenFiles;
    case ENOMEM:
      return system_error::kNotEnoughMemory;
    case EEXIST:
      return system_error::kAlreadyExists;
    case ENOTEMPTY:
      return system_error::kDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
      return system_error::kDiskFull;
    case EINVAL:
      return system_error::kInvalidParameter;
    case EBUSY:
      return system_error::kSharingViolation;
    case EFBIG:
      return system_error::kFileTooLarge;
    case ENOEXEC:
      return system_error::kBadExeFormat;
    case EIO:
      return system_error::kIoDevice;
    // An errno without an entry above still becomes a failure (31), never 0.
    default:
      return system_error::kGenFailure;
  }
}

unsigned long MissingEntryError(const std::string& native) {
  const std::string::size_type slash = native.find_last_of('/');
  // The slash is kept so that a file in the root works: "/x" gives "/", "data/x" gives "data/",
  // and a bare "x" gives ".". The stat below may change errno.
  const std::string parent = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  struct stat st;
  const bool parent_is_there = ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return parent_is_there ? system_error::kFileNotFound : system_error::kPathNotFound;
}

unsigned long ErrorForPath(int error, const std::string& native) {
  return error == ENOENT ? MissingEntryError(native) : WindowsErrorFromErrno(error);
}

}  // namespace orvanel
