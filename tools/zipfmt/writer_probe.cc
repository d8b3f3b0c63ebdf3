#include "zipfmt/writer_probe.h"

#include <cstddef>
#include <cstring>

#include "orvanel/writer_signals.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace orvanel::zip {

namespace {

using orvanel_maintenance::WriterSignal;
using orvanel_maintenance::kDataFileSignals;
using orvanel_maintenance::kIndexFileSignals;

enum class TableFile { kNone, kData, kIndex };

TableFile KindOf(const char* path) {
  const size_t n = std::strlen(path);
  if (n < 4 || path[n - 4] != '.') return TableFile::kNone;
  char ext[4];
  for (int i = 0; i < 3; ++i) {
    const char c = path[n - 3 + i];
    ext[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  ext[3] = '\0';
  if (std::strcmp(ext, "dbf") == 0) return TableFile::kData;
  if (std::strcmp(ext, "cdx") == 0) return TableFile::kIndex;
  return TableFile::kNone;
}

#ifdef _WIN32

// Opens path with `access` while sharing everything and closes it again:
// the open fails with a sharing violation exactly when a handle elsewhere
// denies what `access` asks for. Nothing is read or written.
bool SharingRefuses(const char* path, DWORD access) {
  const int n =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (n <= 0) return false;
  wchar_t* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * n));
  if (wide == nullptr) return false;
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, n);
  HANDLE h =
      CreateFileW(wide, access,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD why = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  std::free(wide);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION;
}

// A writer's handles deny others write sharing.
bool Held(const char* path, TableFile) {
  return SharingRefuses(path, GENERIC_WRITE);
}

#else

// Asks for a shared lock without taking it: only an exclusive (write) lock
// held elsewhere is reported, which is what every writer takes.
bool RangeWriteLocked(int fd, off_t start, off_t length) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
#ifdef F_OFD_GETLK
  // An open-file-description query also sees the locks of this process's
  // other descriptions, and classic locks of every other process.
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
    lock.l_type = F_RDLCK;
    lock.l_pid = 0;
    if (fcntl(fd, F_GETLK, &lock) != 0) return false;
  }
#else
  if (fcntl(fd, F_GETLK, &lock) != 0) return false;
#endif
  return lock.l_type != F_UNLCK;
}

// Any of the file's writer signals held.
template <size_t N>
bool AnyWriteLocked(int fd, const WriterSignal (&signals)[N]) {
  for (const WriterSignal& s : signals) {
    if (RangeWriteLocked(fd, static_cast<off_t>(s.offset), static_cast<off_t>(s.length))) {
      return true;
    }
  }
  return false;
}

bool Held(const char* path, TableFile kind) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = kind == TableFile::kData ? AnyWriteLocked(fd, kDataFileSignals)
                                             : AnyWriteLocked(fd, kIndexFileSignals);
  close(fd);
  return held;
}

#endif

}  // namespace

bool HeldByWriter(const char* path) {
  const TableFile kind = KindOf(path);
  return kind != TableFile::kNone && Held(path, kind);
}

#ifdef _WIN32
bool HeldAgainstReplacing(const char* path) {
  return SharingRefuses(path, DELETE);
}
#else
bool HeldAgainstReplacing(const char*) { return false; }
#endif

}  // namespace orvanel::zip
