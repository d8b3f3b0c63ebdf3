// The system codes the library reports on every platform, by name: the
// Windows system error codes, which the win32 half of the library's seam
// passes on as the system gives them and the posix half maps errno to, so
// that messages such as "NT #%ld" carry the same numbers everywhere. Part
// of the maintenance tier (maintenance.h), header-only:
// SystemCodeName and SystemCodeWords say each one.

#ifndef ORVANEL_SYSTEM_CODES_H_
#define ORVANEL_SYSTEM_CODES_H_

namespace orvanel_maintenance {
namespace system_code {

// Kept apart from the system's own ERROR_... macros, which <windows.h>
// defines for the win32 half.
constexpr unsigned long kFileNotFound = 2;
constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kTooManyOpenFiles = 4;
constexpr unsigned long kAccessDenied = 5;
constexpr unsigned long kNotEnoughMemory = 8;
constexpr unsigned long kInvalidData = 13;
constexpr unsigned long kWriteProtect = 19;  // a read-only file system or medium
constexpr unsigned long kNotSameDevice = 17;
constexpr unsigned long kGenFailure = 31;
constexpr unsigned long kSharingViolation = 32;
constexpr unsigned long kLockViolation = 33;   // a range of the file is locked
constexpr unsigned long kHandleDiskFull = 39;  // the disk is full (as some calls say it)
constexpr unsigned long kFileExists = 80;
constexpr unsigned long kInvalidParameter = 87;
constexpr unsigned long kDiskFull = 112;
constexpr unsigned long kDirNotEmpty = 145;
constexpr unsigned long kBadPathname = 161;
constexpr unsigned long kAlreadyExists = 183;
constexpr unsigned long kBadExeFormat = 193;
constexpr unsigned long kFileTooLarge = 223;
constexpr unsigned long kDirectory = 267;  // the name is not a directory
constexpr unsigned long kCanNotComplete = 1003;
constexpr unsigned long kIoDevice = 1117;
// The system failed inside itself; from CreateProcess, the new process
// ended while it was being set up, before any of its code ran.
constexpr unsigned long kInternalError = 1359;
// A name that holds a link (on Windows a reparse point), a pipe, a device
// or anything else that is no plain file: a writer opens no link, so that
// nothing planted at a table's name redirects its writes elsewhere, and
// nobody opens a pipe or a device, which could keep a reader waiting for
// ever. Windows' own ERROR_CANT_ACCESS_FILE.
constexpr unsigned long kNotPlainFile = 1920;

}  // namespace system_code
}  // namespace orvanel_maintenance

#endif  // ORVANEL_SYSTEM_CODES_H_
