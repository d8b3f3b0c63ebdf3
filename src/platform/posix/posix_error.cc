#include "platform/posix/posix_error.h"

#include <cerrno>

namespace orvanel {

unsigned long WindowsErrorFromErrno(int error, bool is_directory_lookup) {
  switch (error) {
    case 0:
      return 0;
    case ENOENT:
      return is_directory_lookup ? 3 : 2;  // PATH_NOT_FOUND : FILE_NOT_FOUND
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return 5;  // ERROR_ACCESS_DENIED
    case EMFILE:
    case ENFILE:
      return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case ENOMEM:
      return 8;  // ERROR_NOT_ENOUGH_MEMORY
    case EEXIST:
      return 183;  // ERROR_ALREADY_EXISTS
    case ENOTEMPTY:
      return 145;  // ERROR_DIR_NOT_EMPTY
    case ENOSPC:
    case EDQUOT:
      return 112;  // ERROR_DISK_FULL
    case EINVAL:
      return 87;  // ERROR_INVALID_PARAMETER
    case EBUSY:
      return 32;  // ERROR_SHARING_VIOLATION
    case EFBIG:
      return 223;  // ERROR_FILE_TOO_LARGE
    case ENOEXEC:
      return 193;  // ERROR_BAD_EXE_FORMAT
    case EIO:
      return 1117;  // ERROR_IO_DEVICE
    default:
      return 31;  // ERROR_GEN_FAILURE
  }
}

}  // namespace orvanel
