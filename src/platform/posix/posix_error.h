// The posix half reports Windows system error codes, so that messages carry
// the same numbers on every platform.

#ifndef ORVANEL_PLATFORM_POSIX_POSIX_ERROR_H_
#define ORVANEL_PLATFORM_POSIX_POSIX_ERROR_H_

#include <string>

namespace orvanel {

// Maps an errno value to the Windows system error code of the same failure.
// `is_directory_lookup` picks ERROR_PATH_NOT_FOUND (3) over
// ERROR_FILE_NOT_FOUND (2) for ENOENT, as Windows does when a directory of
// the path is missing.
unsigned long WindowsErrorFromErrno(int error, bool is_directory_lookup = false);

// The code for an ENOENT on the native path `native`: Windows tells a missing
// file (2) from a missing directory on its way (3), errno says ENOENT for
// both, so this looks at the parent.
unsigned long MissingEntryError(const std::string& native);

// WindowsErrorFromErrno for a failure on the native path `native`, with
// MissingEntryError for ENOENT.
unsigned long ErrorForPath(int error, const std::string& native);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_POSIX_POSIX_ERROR_H_
