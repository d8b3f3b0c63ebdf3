// Every system code the library gives, with its name and its words: the
// codes of the operating-system seam (src/platform's system errors, mapped
// from errno on posix) and those the table store and the packaging steps
// add. One table, so that every message that carries a code tells it the
// same way.

#include "orvanel/maintenance.h"
#include "platform/system_error.h"

namespace orvanel_maintenance {

namespace {

namespace codes = orvanel::system_error;

struct CodeWords {
  unsigned long code;
  const char* name;
  const char* words;
};

const CodeWords kCodeWords[] = {
    {codes::kFileNotFound, "kFileNotFound", "No such file or directory"},
    {codes::kPathNotFound, "kPathNotFound",
     "No such file or directory (a directory of the path is missing)"},
    {codes::kTooManyOpenFiles, "kTooManyOpenFiles", "Too many open files"},
    {codes::kAccessDenied, "kAccessDenied", "Permission denied"},
    {codes::kNotEnoughMemory, "kNotEnoughMemory", "Not enough memory"},
    {codes::kInvalidData, "kInvalidData",
     "the file's contents are invalid (damaged, or not of the kind expected)"},
    {codes::kNotSameDevice, "kNotSameDevice", "the file cannot be moved to another device"},
    {codes::kWriteProtect, "kWriteProtect", "Read-only file system"},
    {codes::kGenFailure, "kGenFailure", "a device attached to the system is not working"},
    {codes::kSharingViolation, "kSharingViolation", "the file is in use by another program"},
    {codes::kLockViolation, "kLockViolation", "a part of the file is locked by another program"},
    {codes::kHandleDiskFull, "kHandleDiskFull", "No space left on device"},
    {codes::kFileExists, "kFileExists", "File exists"},
    {codes::kInvalidParameter, "kInvalidParameter", "Invalid argument"},
    {codes::kDiskFull, "kDiskFull", "No space left on device"},
    {codes::kDirNotEmpty, "kDirNotEmpty", "Directory not empty"},
    {codes::kBadPathname, "kBadPathname", "the path is not valid"},
    {codes::kAlreadyExists, "kAlreadyExists", "File exists"},
    {codes::kBadExeFormat, "kBadExeFormat", "not a program this system can run"},
    {codes::kFileTooLarge, "kFileTooLarge", "File too large"},
    {codes::kDirectory, "kDirectory", "Not a directory"},
    {codes::kCanNotComplete, "kCanNotComplete", "the operation could not be completed"},
    {codes::kIoDevice, "kIoDevice", "Input/output error"},
    {codes::kInternalError, "kInternalError", "an internal error occurred in the system"},
    {codes::kNotPlainFile, "kNotPlainFile", "a link, a pipe or a device, not a plain file"},
};

const CodeWords* Find(unsigned long code) {
  for (const CodeWords& known : kCodeWords) {
    if (known.code == code) return &known;
  }
  return nullptr;
}

}  // namespace

int Version() { return ORVANEL_MAINTENANCE_VERSION; }

const char* SystemCodeName(unsigned long code) {
  const CodeWords* known = Find(code);
  return known == nullptr ? nullptr : known->name;
}

const char* SystemCodeWords(unsigned long code) {
  const CodeWords* known = Find(code);
  return known == nullptr ? nullptr : known->words;
}

}  // namespace orvanel_maintenance
