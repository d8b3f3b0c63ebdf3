#include "fsbase/writer_probe.h"

#include <cstddef>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "fsbase/byte_locks.h"
#include "fsbase/catalog_files.h"
#include "fsbase/wide_text.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

namespace {

using orvanel_maintenance::kDataFileSignals;
using orvanel_maintenance::kIndexFileSignals;
using orvanel_maintenance::WriterSignal;

#ifdef _WIN32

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

// A writer's handles deny others write sharing.
bool Held(const char* path, TableFileKind) { return SharingRefuses(path, GENERIC_WRITE); }

#else

// Any of the file's writer signals held.
template <size_t N>
bool AnyWriteLocked(int fd, const WriterSignal (&signals)[N]) {
  for (const WriterSignal& s : signals) {
    if (BytesWriteLocked(fd, s.offset, s.length)) {
      return true;
    }
  }
  return false;
}

bool Held(const char* path, TableFileKind kind) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = kind == TableFileKind::kData ? AnyWriteLocked(fd, kDataFileSignals)
                                                 : AnyWriteLocked(fd, kIndexFileSignals);
  close(fd);
  return held;
}

#endif

}  // namespace

bool HeldByWriter(const char* path) {
  const TableFileKind kind = TableFileKindOf(path);
  return kind != TableFileKind::kNone && Held(path, kind);
}

#ifdef _WIN32
bool HeldAgainstReplacing(const char* path) { return SharingRefuses(path, DELETE); }
#else
bool HeldAgainstReplacing(const char*) { return false; }
#endif

}  // namespace orvanel::fsbase
