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

namespace orvanel::zip {

namespace {

bool EndsWith(const char* name, const char* lower_ext) {
  const size_t n = std::strlen(name), e = std::strlen(lower_ext);
  if (n < e) return false;
  for (size_t i = 0; i < e; ++i) {
    char c = name[n - e + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_ext[i]) return false;
  }
  return true;
}

constexpr int64_t kLockByte = 0x7FFFFFFE;
constexpr int64_t kExclusiveRange = 1000000000;

}  // namespace

bool IsTableFileName(const char* name) {
  return EndsWith(name, ".dbf") || EndsWith(name, ".cdx");
}

#ifdef _WIN32

namespace {

bool LockBytes(HANDLE h, int64_t start, int64_t length) {
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  at.Offset = static_cast<DWORD>(start);
  at.OffsetHigh = static_cast<DWORD>(start >> 32);
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    static_cast<DWORD>(length),
                    static_cast<DWORD>(length >> 32), &at) != 0;
}

// Windows locks stop every reader of the bytes they cover: the exclusive
// open's range is signalled by the share mode instead, and only the byte
// past any data is locked.
bool TakeSignals(HANDLE h, const char*) { return LockBytes(h, kLockByte, 1); }

}  // namespace

TableClaim::Result TableClaim::Claim(const Dir& dir, const char* name) {
  Release();
  const size_t d = std::strlen(dir.path()), n = std::strlen(name);
  char* joined = static_cast<char*>(std::malloc(d + n + 2));
  if (joined == nullptr) return Result::kRefused;
  std::memcpy(joined, dir.path(), d);
  joined[d] = '\\';
  std::memcpy(joined + d + 1, name, n + 1);
  const int wn =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, joined, -1, nullptr, 0);
  wchar_t* w = wn > 0 ? static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * wn))
                      : nullptr;
  if (w != nullptr) MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, joined, -1, w, wn);
  std::free(joined);
  if (w == nullptr) return Result::kRefused;
  // Sharing deletion keeps the rename that follows possible; sharing no
  // writing is a writer's own signal on Windows.
  HANDLE h = CreateFileW(w, GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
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
      (info.dwFileAttributes &
       (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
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

TableClaim::Result TableClaim::ClaimOpen(const Dir&, const char* name,
                                         intptr_t native) {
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

bool LockBytes(int fd, off_t start, off_t length) {
  struct flock lock;
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
#ifdef F_OFD_SETLK
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
  return fcntl(fd, F_SETLK, &lock) == 0;
#endif
}

bool TakeSignals(int fd, const char* name) {
  const bool data = EndsWith(name, ".dbf");
  return flock(fd, LOCK_EX | LOCK_NB) == 0 && LockBytes(fd, kLockByte, 1) &&
         (!data || LockBytes(fd, 0, kExclusiveRange));
}

}  // namespace

TableClaim::Result TableClaim::Claim(const Dir& dir, const char* name) {
  Release();
  const int fd = openat(static_cast<int>(dir.native()), name,
                        O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? Result::kMissing : Result::kRefused;
  if (!TakeSignals(fd, name)) {
    close(fd);
    return Result::kInUse;
  }
  handle_ = fd;
  own_handle_ = true;
  return Result::kClaimed;
}

TableClaim::Result TableClaim::ClaimOpen(const Dir&, const char* name,
                                         intptr_t native) {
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

}  // namespace orvanel::zip
