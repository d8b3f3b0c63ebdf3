#include "fsbase/table_claim.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "fsbase/byte_locks.h"
#include "fsbase/catalog_files.h"
#include "fsbase/wide_text.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

using orvanel_maintenance::kDataFileSignals;
using orvanel_maintenance::kIndexFileSignals;
using orvanel_maintenance::WriterSignal;

namespace {

template <typename Take, size_t N>
bool TakeAll(const WriterSignal (&signals)[N], Take take) {
  for (const WriterSignal& s : signals) {
    if (!take(s)) return false;
  }
  return true;
}

// `take` for each of the signals of the file `name` names: a data file's or
// an index's.
template <typename Take>
bool TakeEach(const char* name, Take take) {
  return TableFileKindOf(name) == TableFileKind::kData ? TakeAll(kDataFileSignals, take)
                                                       : TakeAll(kIndexFileSignals, take);
}

}  // namespace

#ifdef _WIN32

namespace {

// Windows locks stop every reader of the bytes they cover: the exclusive
// open's range is signalled by the share mode instead, and only the bytes
// past any data are locked.
bool TakeSignals(HANDLE h, const char* name) {
  return TakeEach(name, [h](const WriterSignal& s) {
    return s.covers_data || LockBytes(reinterpret_cast<intptr_t>(h), s.offset, s.length);
  });
}

}  // namespace

TableClaim::Result TableClaim::Claim(const Dir& dir, const char* name) {
  Release();
  const size_t d = std::strlen(dir.path()), n = std::strlen(name);
  char* joined = static_cast<char*>(std::malloc(d + n + 2));
  if (joined == nullptr) return Result::kRefused;
  std::memcpy(joined, dir.path(), d);
  joined[d] = '\\';
  std::memcpy(joined + d + 1, name, n + 1);
  wchar_t* w = WideFromUtf8(joined);
  std::free(joined);
  if (w == nullptr) return Result::kRefused;
  // Sharing deletion keeps the rename that follows possible; sharing no
  // writing is a writer's own signal on Windows.
  HANDLE h = CreateFileW(w, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  std::free(w);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) {
      return Result::kMissing;
    }
    if (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION) {
      return Result::kInUse;
    }
    errno = EACCES;
    return Result::kRefused;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(h);
    errno = ELOOP;
    return Result::kRefused;
  }
  if (!TakeSignals(h, name)) {
    CloseHandle(h);
    return Result::kInUse;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  own_handle_ = true;
  return Result::kClaimed;
}

TableClaim::Result TableClaim::ClaimOpen(const Dir&, const char* name, intptr_t native) {
  Release();
  // The staged file was created sharing no writing: only the byte locks
  // remain to take.
  if (!TakeSignals(reinterpret_cast<HANDLE>(native), name)) return Result::kInUse;
  handle_ = native;
  own_handle_ = false;
  return Result::kClaimed;
}

void TableClaim::Release() {
  if (handle_ != -1 && own_handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  own_handle_ = false;
}

#else  // POSIX

namespace {

bool TakeSignals(int fd, const char* name) {
  return flock(fd, LOCK_EX | LOCK_NB) == 0 &&
         TakeEach(name, [fd](const WriterSignal& s) { return LockBytes(fd, s.offset, s.length); });
}

}  // namespace

TableClaim::Result TableClaim::Claim(const Dir& dir, const char* name) {
  Release();
  const int fd =
      openat(static_cast<int>(dir.native()), name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Result::kMissing : Result::kRefused;
  if (!TakeSignals(fd, name)) {
    close(fd);
    return Result::kInUse;
  }
  handle_ = fd;
  own_handle_ = true;
  return Result::kClaimed;
}

TableClaim::Result TableClaim::ClaimOpen(const Dir&, const char* name, intptr_t native) {
  Release();
  if (!TakeSignals(static_cast<int>(native), name)) return Result::kInUse;
  handle_ = native;
  own_handle_ = false;
  return Result::kClaimed;
}

void TableClaim::Release() {
  // Closing the descriptor drops its flock and its open-file-description
  // locks; a staged file's descriptor belongs to its FreshFile, so its
  // locks go with it.
  if (handle_ != -1 && own_handle_) close(static_cast<int>(handle_));
  handle_ = -1;
  own_handle_ = false;
}

#endif

}  // namespace orvanel::fsbase
