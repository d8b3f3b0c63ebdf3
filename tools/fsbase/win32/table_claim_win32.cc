#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fsbase/byte_locks.h"
#include "fsbase/system.h"
#include "fsbase/win32/wide_text.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

TableClaim::Result OpenToClaim(const Dir& dir, const char* name, intptr_t* handle) {
  const size_t d = std::strlen(dir.path()), n = std::strlen(name);
  char* joined = static_cast<char*>(std::malloc(d + n + 2));
  if (joined == nullptr) return TableClaim::Result::kRefused;
  std::memcpy(joined, dir.path(), d);
  joined[d] = '\\';
  std::memcpy(joined + d + 1, name, n + 1);
  wchar_t* w = WideFromUtf8(joined);
  std::free(joined);
  if (w == nullptr) return TableClaim::Result::kRefused;
  // Sharing deletion keeps the rename that follows possible; sharing no
  // writing is a writer's own signal on Windows.
  HANDLE h = CreateFileW(w, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  std::free(w);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) {
      return TableClaim::Result::kMissing;
    }
    if (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION) {
      return TableClaim::Result::kInUse;
    }
    errno = EACCES;
    return TableClaim::Result::kRefused;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    errno = ELOOP;
    return TableClaim::Result::kRefused;
  }
  *handle = reinterpret_cast<intptr_t>(h);
  return TableClaim::Result::kClaimed;
}

// The handle's share mode is the signal on the whole file: a claimed
// table's is opened sharing no writing, and so is a staged file.
bool TakeWholeFileSignal(intptr_t) { return true; }

// Windows locks stop every reader of the bytes they cover: the exclusive
// open's range is signalled by the share mode instead, and only the bytes
// past any data are locked.
bool TakeRangeSignal(intptr_t handle, const orvanel_maintenance::WriterSignal& signal) {
  return signal.covers_data || LockBytes(handle, signal.offset, signal.length);
}

}  // namespace orvanel::fsbase
