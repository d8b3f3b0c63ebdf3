// The words of every result of the C interface, and its version.

#include "orvanel/orvanel_c.h"
#include "platform/system_error.h"

#ifndef ORVANEL_VERSION_TEXT
#error "the build gives the library's version as ORVANEL_VERSION_TEXT"
#endif

namespace {

// One entry of the table below. The search runs from the top, so the order of entries matters only
// where two codes are equal, and then the earlier one wins.
struct Words {
  // Wide enough for both kinds of constant in the table; one that did not fit would be refused by
  // the compiler as narrowing inside the braces.
  long code;
  // A string literal, which lives as long as the program, so orv_result_text can hand out the
  // pointer and the caller must not free it.
  const char* text;
};

// The library's own results, then the system codes the table store and
// the system report.
const Words kWords[] = {
    {ORV_OK, "success"},
    {ORV_END, "no more rows"},
    {ORV_E_ARGUMENT, "an argument is null or out of range"},
    {ORV_E_NO_MEMORY, "not enough memory"},
    {ORV_E_TOO_LONG, "a text is too long for its field"},
    {ORV_E_UNMAPPABLE, "a text holds a character that code page 1252 has not"},
    {ORV_E_NOT_UTF8, "a text is not well-formed UTF-8"},
    {ORV_E_BUFFER, "the buffer is too small"},
    {ORV_E_RANGE, "a number does not fit its field, or a list is too long"},
    {ORV_E_NO_CATALOG, "no catalog in the directory"},
    {ORV_E_SEVERAL_CATALOGS, "the directory holds several catalogs: name the server"},
    {ORV_E_NOT_OPEN, "the catalog is neither created nor opened"},
    {ORV_E_CREATE_FAILED, "a table of the catalog could not be created"},
    {ORV_E_ADD_FAILED, "the row could not be added"},
    {ORV_E_READ_FAILED, "a row could not be read"},
    {ORV_E_DESTROY_FAILED, "a table file of the catalog is still there"},
    {ORV_E_COPY_FAILED, "packaging: copying a file failed"},
    {ORV_E_WORKING_PATH, "packaging: the working path could not be prepared"},
    {ORV_E_PROCESS, "packaging: one of the two tools could not be run"},
    {ORV_E_BAD_ADDRESS, "the encoded protocol address fails its check"},
    {ORV_E_DIRECTORY, "a directory could not be entered or listed"},
    {ORV_E_INTERNAL, "a fault inside the library"},
    {orvanel::system_error::kFileNotFound, "a file is missing"},
    {orvanel::system_error::kPathNotFound, "a directory is missing"},
    {orvanel::system_error::kTooManyOpenFiles, "too many open files"},
    {orvanel::system_error::kAccessDenied, "access is denied"},
    {orvanel::system_error::kNotEnoughMemory, "not enough memory"},
    {orvanel::system_error::kInvalidData, "a file is damaged or not of its kind"},
    {orvanel::system_error::kNotSameDevice, "not on the same device"},
    {orvanel::system_error::kWriteProtect, "the medium is read-only"},
    {orvanel::system_error::kGenFailure, "the device failed"},
    {orvanel::system_error::kSharingViolation, "another writer has the table"},
    {orvanel::system_error::kInvalidParameter, "an argument is not valid"},
    {orvanel::system_error::kDiskFull, "the disk is full"},
    {orvanel::system_error::kDirNotEmpty, "the directory is not empty"},
    {orvanel::system_error::kBadPathname, "the path is not valid"},
    {orvanel::system_error::kAlreadyExists, "the file already exists"},
    {orvanel::system_error::kBadExeFormat, "not a program that can run"},
    {orvanel::system_error::kFileTooLarge, "the file is too large"},
    {orvanel::system_error::kDirectory, "not a directory"},
    {orvanel::system_error::kCanNotComplete, "the operation could not be completed"},
    {orvanel::system_error::kIoDevice, "an input or output error of the device"},
};

}  // namespace

// Never returns null, whatever number comes in. The words do not identify the code:
// ORV_E_NO_MEMORY and kNotEnoughMemory share one text, so a caller that must tell them apart
// compares the numbers.
extern "C" const char* orv_result_text(int result) {
  for (const Words& words : kWords) {
    // The int is widened to long for the comparison, so negative results keep their value.
    if (words.code == result) return words.text;
  }
  // Reached only by numbers without an entry, where the sign decides: an unlisted 7000 is taken
  // for a system code, an unlisted -7000 for an unknown result.
  return result > 0 ? "a system error" : "an unknown result";
}

// The macro has to expand to a quoted string; the caller gets static storage and frees nothing.
extern "C" const char* orv_version(void) { return ORVANEL_VERSION_TEXT; }
