#include <windows.h>

#include "platform/dos_pattern.h"
#include "platform/filesystem.h"
#include "platform/system_calls.h"

namespace orvanel {

unsigned long RemoveFile(const char* path) {
  if (::DeleteFileA(path)) return 0;
  return ::GetLastError();
}

unsigned long FindFirstMatch(const char* pattern_path, std::string* name) {
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA(pattern_path, &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // Nothing matched, whatever way the system says it.
    if (error == ERROR_NO_MORE_FILES) error = ERROR_FILE_NOT_FOUND;
    return error;
  }
  // FAT volumes and Wine list in the order names were written.
  std::string first = found.cFileName;
  while (::FindNextFileA(search, &found)) {
    if (PrecedesInNameOrder(found.cFileName, first)) first = found.cFileName;
  }
  ::FindClose(search);
  *name = first;
  return 0;
}

bool IsDbcsLeadByte(unsigned char byte) { return ::IsDBCSLeadByte(byte) != 0; }

}  // namespace orvanel
