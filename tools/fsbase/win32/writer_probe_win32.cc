#include <windows.h>

#include "fsbase/system.h"
#include "fsbase/win32/wide_text.h"
#include "fsbase/writer_probe.h"

namespace orvanel::fsbase {

namespace {

// Opens path with `access` while sharing everything and closes it again:
// the open fails with a sharing violation exactly when a handle elsewhere
// denies what `access` asks for. Nothing is read or written.
bool SharingRefuses(const char* path, DWORD access) {
  const WidePath wide(path);
  if (wide.get() == nullptr) return false;
  HANDLE h = CreateFileW(wide.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION;
}

}  // namespace

// A writer's handles deny others write sharing.
bool WriterHolds(const char* path, TableFileKind) { return SharingRefuses(path, GENERIC_WRITE); }

bool HeldAgainstReplacing(const char* path) { return SharingRefuses(path, DELETE); }

}  // namespace orvanel::fsbase
