#ifdef _WIN32
#define _CRT_RAND_S  // rand_s, the system's random source
#endif

#include "fsbase/safe_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

#include <zlib.h>

#include "fsbase/message.h"
#include "fsbase/wide_text.h"

namespace orvanel::fsbase {

namespace {

// dir "/" name (n bytes), in a buffer from malloc.
char* Join(const char* dir, const char* name, size_t n) {
  const size_t d = std::strlen(dir);
  const bool sep = d > 0 && dir[d - 1] != '/' && dir[d - 1] != '\\';
  char* p = static_cast<char*>(std::malloc(d + sep + n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, dir, d);
  if (sep) p[d] = '/';
  std::memcpy(p + d + sep, name, n);
  p[d + sep + n] = '\0';
  return p;
}

char* Copy(const char* s) { return Join(s, "", 0); }

unsigned long ProcessNumber();
// Closes a file handle or descriptor; false when the system says it failed.
bool CloseNative(intptr_t handle);

// Numbers differ between processes and between calls, so that two
// extractions side by side rarely try the same name.
void MakeName(const char* tag, unsigned attempt, const char* for_name, char* out, size_t size) {
  static unsigned counter = 0;
  // Names are formatted by Message, not printf: a static Windows build's
  // printf brings 20 KB of floating-point formatting into the extractor.
  Message text;
  text.Set() << ".orvanel-" << tag << "-" << uint64_t{ProcessNumber()} << "-"
             << uint64_t{counter++ + attempt};
  const size_t n = std::strlen(text.c_str());
  if (size == 0) return;
  const size_t kept = n < size ? n : size - 1;
  std::memcpy(out, text.c_str(), kept);
  out[kept] = '\0';
  // A name too long to carry is left out: such a file is no catalog's.
  if (for_name != nullptr && n + 1 + std::strlen(for_name) < size) {
    out[n] = '~';
    std::memcpy(out + n + 1, for_name, std::strlen(for_name) + 1);
  }
}

constexpr unsigned kAttempts = 1000;

// Eight letters and digits from the system's random source, so that a
// directory's name cannot be guessed before it is made.
bool RandomLetters(char out[9]);

bool MakeRandomName(const char* tag, char* out, size_t size) {
  char letters[9];
  if (!RandomLetters(letters)) return false;
  Message text;
  text.Set() << ".orvanel-" << tag << "-" << letters;
  const size_t n = std::strlen(text.c_str());
  if (n >= size) return false;
  std::memcpy(out, text.c_str(), n + 1);
  return true;
}

const size_t kChunk = 65536;

}  // namespace

#ifdef _WIN32

namespace {

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

bool CloseNative(intptr_t handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }

// The wide path of name in dir.
class WideIn {
 public:
  WideIn(const char* dir, const char* name) {
    char* joined = Join(dir, name, std::strlen(name));
    if (joined != nullptr) w_ = WideFromUtf8(joined);
    std::free(joined);
    if (w_ == nullptr) errno = ENOENT;
  }
  ~WideIn() { std::free(w_); }
  WideIn(const WideIn&) = delete;
  WideIn& operator=(const WideIn&) = delete;
  const wchar_t* get() const { return w_; }

 private:
  wchar_t* w_ = nullptr;
};

void SetErrno(DWORD why) {
  switch (why) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DIRECTORY:
      errno = ENOTDIR;
      break;
    default:
      errno = EIO;
  }
}

// A call's result, with errno set from the system's error when it failed.
bool Succeeded(BOOL done) {
  if (done) return true;
  SetErrno(GetLastError());
  return false;
}

// A directory handle that shares no deletion: while it is open nobody can
// rename the directory away and put a junction in its place.
HANDLE OpenDirectoryHandle(const wchar_t* path, bool follow) {
  return CreateFileW(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

}  // namespace

bool FreshFile::Write(const unsigned char* data, size_t n) {
  while (n > 0) {
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &done, nullptr)) {
      SetErrno(GetLastError());
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

bool FreshFile::Sync() { return FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0; }

bool FreshFile::SetModificationTime(int64_t unix_seconds) {
  // 100 ns intervals since 1601.
  const uint64_t t = (static_cast<uint64_t>(unix_seconds) + 11644473600ull) * 10000000ull;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return SetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, &ft, &ft) != 0;
}

bool FreshFile::MakeExecutable() { return true; }

std::FILE* FreshFile::OpenStream() {
  HANDLE h = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle_), GetCurrentProcess(),
                       &h, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    SetErrno(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
  if (fd == -1) {
    CloseHandle(h);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) _close(fd);
  return f;
}

bool Dir::OpenNamed(const char* path) {
  Close();
  wchar_t* w = WideFromUtf8(path);
  if (w == nullptr) {
    errno = ENOENT;
    return false;
  }
  HANDLE h = OpenDirectoryHandle(w, true);
  std::free(w);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = Copy(path);
  return true;
}

bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make, bool* made) {
  Close();
  if (made != nullptr) *made = false;
  char* joined = Join(parent.path(), name, n);
  wchar_t* w = joined != nullptr ? WideFromUtf8(joined) : nullptr;
  bool ok = false;
  if (w != nullptr) {
    if (make && CreateDirectoryW(w, nullptr) && made != nullptr) *made = true;
    HANDLE h = OpenDirectoryHandle(w, false);
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE) {
      SetErrno(GetLastError());
    } else if (!GetFileInformationByHandle(h, &info)) {
      SetErrno(GetLastError());
      CloseHandle(h);
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      errno = ELOOP;
      CloseHandle(h);
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = ENOTDIR;
      CloseHandle(h);
    } else {
      handle_ = reinterpret_cast<intptr_t>(h);
      path_ = joined;
      joined = nullptr;
      ok = true;
    }
  } else {
    errno = ENOENT;
  }
  std::free(w);
  std::free(joined);
  return ok;
}

bool Dir::OpenSame(const Dir& other) {
  Close();
  HANDLE h = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(other.handle_),
                       GetCurrentProcess(), &h, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    SetErrno(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = Copy(other.path());
  return true;
}

EntryKind Dir::KindOf(const char* name) const {
  WideIn w(path(), name);
  if (w.get() == nullptr) return EntryKind::kMissing;
  const DWORD a = GetFileAttributesW(w.get());
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool Dir::CreateFresh(const char* tag, FreshFile* file, const char* for_name) const {
  file->Close();
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, file->name_, sizeof file->name_);
    WideIn w(path(), file->name_);
    if (w.get() == nullptr) {
      file->name_[0] = '\0';
      return false;
    }
    HANDLE h = CreateFileW(w.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      file->handle_ = reinterpret_cast<intptr_t>(h);
      return true;
    }
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) {
      file->name_[0] = '\0';
      SetErrno(why);
      return false;
    }
  }
  file->name_[0] = '\0';
  errno = EEXIST;
  return false;
}

bool Dir::Rename(const char* from, const char* to) const { return RenameFrom(*this, from, to); }

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  WideIn f(source.path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  return Succeeded(MoveFileExW(f.get(), t.get(), MOVEFILE_REPLACE_EXISTING));
}

bool Dir::Link(const char* from, const char* to) const {
  WideIn f(path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  return Succeeded(CreateHardLinkW(t.get(), f.get(), nullptr));
}

bool Dir::Remove(const char* name) const {
  WideIn w(path(), name);
  return w.get() != nullptr && Succeeded(DeleteFileW(w.get()));
}

bool Dir::RemoveSubdirectory(const char* name) const {
  WideIn w(path(), name);
  return w.get() != nullptr && Succeeded(RemoveDirectoryW(w.get()));
}

namespace {

bool RandomLetters(char out[9]) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 8; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return false;
    out[i] = kLetters[r % 36];
  }
  out[8] = '\0';
  return true;
}

// A handle on name in dir that neither follows a reparse point nor stops
// anybody else, for asking what the name is.
HANDLE OpenToInspect(const char* dir, const char* name, DWORD access) {
  WideIn w(dir, name);
  if (w.get() == nullptr) return INVALID_HANDLE_VALUE;
  HANDLE h = CreateFileW(w.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) SetErrno(GetLastError());
  return h;
}

bool FactsOf(HANDLE h, EntryFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    SetErrno(GetLastError());
    return false;
  }
  const DWORD a = info.dwFileAttributes;
  facts->kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLink
                : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::kDirectory
                : GetFileType(h) == FILE_TYPE_DISK ? EntryKind::kFile
                                                   : EntryKind::kOther;
  facts->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->links = info.nNumberOfLinks;
  facts->owner = -1;
  facts->device = info.dwVolumeSerialNumber;
  facts->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool Dir::Inspect(const char* name, EntryFacts* facts) const {
  *facts = EntryFacts();
  HANDLE h = OpenToInspect(path(), name, FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = FactsOf(h, facts);
  CloseHandle(h);
  if (!ok) *facts = EntryFacts();
  return ok;
}

bool Dir::InspectSelf(EntryFacts* facts) const {
  *facts = EntryFacts();
  return FactsOf(reinterpret_cast<HANDLE>(handle_), facts);
}

bool Dir::Checksum(const char* name, uint64_t* size, uint32_t* crc) const {
  HANDLE h = OpenToInspect(path(), name, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return false;
  EntryFacts facts;
  bool ok = FactsOf(h, &facts) && facts.kind == EntryKind::kFile;
  unsigned char* buffer = ok ? static_cast<unsigned char*>(std::malloc(kChunk)) : nullptr;
  uLong sum = crc32(0L, Z_NULL, 0);
  *size = 0;
  while (ok && buffer != nullptr) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, kChunk, &got, nullptr)) {
      SetErrno(GetLastError());
      ok = false;
    }
    if (got == 0) break;
    sum = crc32(sum, buffer, got);
    *size += got;
  }
  std::free(buffer);
  CloseHandle(h);
  *crc = static_cast<uint32_t>(sum);
  return ok && buffer != nullptr;
}

bool Dir::ReadWhole(const char* name, size_t limit, char** data, size_t* n) const {
  *data = nullptr;
  *n = 0;
  HANDLE h = OpenToInspect(path(), name, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return false;
  EntryFacts facts;
  bool ok = FactsOf(h, &facts) && facts.kind == EntryKind::kFile && facts.size <= limit;
  char* p = ok ? static_cast<char*>(std::malloc(facts.size + 1)) : nullptr;
  DWORD got = 0;
  ok = p != nullptr &&
       (facts.size == 0 ||
        (ReadFile(h, p, static_cast<DWORD>(facts.size), &got, nullptr) && got == facts.size));
  CloseHandle(h);
  if (!ok) {
    std::free(p);
    return false;
  }
  p[facts.size] = '\0';
  *data = p;
  *n = static_cast<size_t>(facts.size);
  return true;
}

bool Dir::InUse(const char* name) const {
  // Whoever holds a name as its own shares no deletion: asking for the
  // right to delete finds it.
  SetLastError(ERROR_SUCCESS);
  HANDLE h = OpenToInspect(path(), name, DELETE);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool Dir::HoldAsOwn() {
  // The handle shares no deletion already (OpenDirectoryHandle).
  return true;
}

bool Dir::List(void (*each)(void*, const char*), void* context) const {
  WideIn w(path(), "*");
  if (w.get() == nullptr) return false;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(w.get(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    char name[1024];
    if (!Utf8FromWide(found.cFileName, name, sizeof name)) continue;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    each(context, name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

namespace {

// Makes the directory name in parent, readable by its owner alone where
// the system says so; false with errno EEXIST when the name is taken.
bool MakeOwnDirectory(const Dir& parent, const char* name) {
  WideIn w(parent.path(), name);
  if (w.get() == nullptr) return false;
  if (CreateDirectoryW(w.get(), nullptr)) return true;
  SetErrno(GetLastError());
  return false;
}

}  // namespace

bool Dir::Enter() const {
  // The handle keeps the directory from being renamed away while it is
  // open, so its path still leads to it.
  wchar_t* w = WideFromUtf8(path());
  const bool ok = w != nullptr && SetCurrentDirectoryW(w);
  if (!ok) SetErrno(GetLastError());
  std::free(w);
  return ok;
}

bool Dir::Sync() const { return true; }

#else  // POSIX

namespace {

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool CloseNative(intptr_t handle) { return close(static_cast<int>(handle)) == 0; }

}  // namespace

namespace {

bool RandomLetters(char out[9]) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  for (int i = 0; i < 8; ++i) out[i] = kLetters[bytes[i] % 36];
  out[8] = '\0';
  return true;
}

void FactsOf(const struct stat& st, EntryFacts* facts) {
  facts->kind = S_ISLNK(st.st_mode)   ? EntryKind::kLink
                : S_ISDIR(st.st_mode) ? EntryKind::kDirectory
                : S_ISREG(st.st_mode) ? EntryKind::kFile
                                      : EntryKind::kOther;
  facts->size = static_cast<uint64_t>(st.st_size);
  facts->links = static_cast<uint64_t>(st.st_nlink);
  facts->owner = static_cast<int64_t>(st.st_uid);
  facts->device = static_cast<uint64_t>(st.st_dev);
  facts->file = static_cast<uint64_t>(st.st_ino);
}

// A descriptor on name that follows no link and waits for nothing.
int OpenToRead(int dir, const char* name) {
  return openat(dir, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

bool Dir::Inspect(const char* name, EntryFacts* facts) const {
  *facts = EntryFacts();
  struct stat st;
  if (fstatat(static_cast<int>(handle_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  FactsOf(st, facts);
  return true;
}

bool Dir::InspectSelf(EntryFacts* facts) const {
  *facts = EntryFacts();
  struct stat st;
  if (fstat(static_cast<int>(handle_), &st) != 0) return false;
  FactsOf(st, facts);
  return true;
}

bool Dir::Checksum(const char* name, uint64_t* size, uint32_t* crc) const {
  *size = 0;
  *crc = 0;
  const int fd = OpenToRead(static_cast<int>(handle_), name);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok && errno == 0) errno = EINVAL;
  unsigned char* buffer = ok ? static_cast<unsigned char*>(std::malloc(kChunk)) : nullptr;
  uLong sum = crc32(0L, Z_NULL, 0);
  while (buffer != nullptr) {
    const ssize_t got = read(fd, buffer, kChunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    sum = crc32(sum, buffer, static_cast<uInt>(got));
    *size += static_cast<uint64_t>(got);
  }
  std::free(buffer);
  close(fd);
  *crc = static_cast<uint32_t>(sum);
  return ok && buffer != nullptr;
}

bool Dir::ReadWhole(const char* name, size_t limit, char** data, size_t* n) const {
  *data = nullptr;
  *n = 0;
  const int fd = OpenToRead(static_cast<int>(handle_), name);
  if (fd < 0) return false;
  struct stat st;
  bool ok =
      fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
  const size_t size = ok ? static_cast<size_t>(st.st_size) : 0;
  char* p = ok ? static_cast<char*>(std::malloc(size + 1)) : nullptr;
  size_t got = 0;
  while (p != nullptr && got < size) {
    const ssize_t r = read(fd, p + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  close(fd);
  if (p == nullptr || got != size) {
    std::free(p);
    return false;
  }
  p[size] = '\0';
  *data = p;
  *n = size;
  return true;
}

bool Dir::InUse(const char* name) const {
  const int fd = OpenToRead(static_cast<int>(handle_), name);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool Dir::HoldAsOwn() { return flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0; }

bool Dir::List(void (*each)(void*, const char*), void* context) const {
  const int fd = fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  rewinddir(d);
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      each(context, e->d_name);
    }
    errno = 0;
  }
  const bool ok = errno == 0;
  closedir(d);
  return ok;
}

namespace {

bool MakeOwnDirectory(const Dir& parent, const char* name) {
  return mkdirat(static_cast<int>(parent.native()), name, 0700) == 0;
}

}  // namespace

bool Dir::Enter() const { return fchdir(static_cast<int>(handle_)) == 0; }

bool Dir::Sync() const { return fsync(static_cast<int>(handle_)) == 0; }

bool FreshFile::Write(const unsigned char* data, size_t n) {
  while (n > 0) {
    const ssize_t done = write(static_cast<int>(handle_), data, n);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool FreshFile::Sync() { return fsync(static_cast<int>(handle_)) == 0; }

bool FreshFile::SetModificationTime(int64_t unix_seconds) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix_seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return futimens(static_cast<int>(handle_), times) == 0;
}

bool FreshFile::MakeExecutable() {
  const int fd = static_cast<int>(handle_);
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const mode_t read_bits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  // Each read bit sits two places above its execute bit.
  return fchmod(fd, (st.st_mode & 07777) | (read_bits >> 2)) == 0;
}

std::FILE* FreshFile::OpenStream() {
  const int fd = fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (f == nullptr) close(fd);
  return f;
}

bool Dir::OpenNamed(const char* path) {
  Close();
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  path_ = Copy(path);
  return true;
}

bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make, bool* made) {
  Close();
  if (made != nullptr) *made = false;
  char* part = Join("", name, n);
  char* joined = Join(parent.path(), name, n);
  bool ok = false;
  if (part != nullptr && joined != nullptr) {
    const int pfd = static_cast<int>(parent.handle_);
    if (make && mkdirat(pfd, part, 0777) == 0 && made != nullptr) *made = true;
    const int fd = openat(pfd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      handle_ = fd;
      path_ = joined;
      joined = nullptr;
      ok = true;
    } else if (errno == ENOTDIR) {
      // O_NOFOLLOW|O_DIRECTORY on a link says ENOTDIR on some systems.
      struct stat st;
      if (fstatat(pfd, part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
      }
    }
  } else {
    errno = ENOMEM;
  }
  std::free(part);
  std::free(joined);
  return ok;
}

bool Dir::OpenSame(const Dir& other) {
  Close();
  const int fd = fcntl(static_cast<int>(other.handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  handle_ = fd;
  path_ = Copy(other.path());
  return true;
}

EntryKind Dir::KindOf(const char* name) const {
  struct stat st;
  if (fstatat(static_cast<int>(handle_), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return EntryKind::kMissing;
  }
  if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
  if (S_ISDIR(st.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

bool Dir::CreateFresh(const char* tag, FreshFile* file, const char* for_name) const {
  file->Close();
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, file->name_, sizeof file->name_);
    const int fd = openat(static_cast<int>(handle_), file->name_,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held as this process's own while open (InUse).
      flock(fd, LOCK_EX | LOCK_NB);
      file->handle_ = fd;
      return true;
    }
    if (errno != EEXIST) break;
  }
  const int why = errno;
  file->name_[0] = '\0';
  errno = why;
  return false;
}

bool Dir::Rename(const char* from, const char* to) const { return RenameFrom(*this, from, to); }

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  return renameat(static_cast<int>(source.handle_), from, static_cast<int>(handle_), to) == 0;
}

bool Dir::Link(const char* from, const char* to) const {
  const int fd = static_cast<int>(handle_);
  return linkat(fd, from, fd, to, 0) == 0;
}

bool Dir::Remove(const char* name) const {
  return unlinkat(static_cast<int>(handle_), name, 0) == 0;
}

bool Dir::RemoveSubdirectory(const char* name) const {
  return unlinkat(static_cast<int>(handle_), name, AT_REMOVEDIR) == 0;
}

#endif

bool FreshFile::Close() {
  if (handle_ == -1) return true;
  const bool ok = CloseNative(handle_);
  handle_ = -1;
  return ok;
}

bool FreshFile::is_open() const { return handle_ != -1; }

void Dir::Close() {
  if (handle_ != -1) CloseNative(handle_);
  handle_ = -1;
  std::free(path_);
  path_ = nullptr;
}

void Dir::TakeFrom(Dir* other) {
  Close();
  handle_ = other->handle_;
  path_ = other->path_;
  other->handle_ = -1;
  other->path_ = nullptr;
}

bool Dir::CreateFreshBelow(const Dir& parent, const char* tag, char* name, size_t size) {
  Close();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (!MakeRandomName(tag, name, size)) {
      errno = EIO;
      return false;
    }
    if (MakeOwnDirectory(parent, name)) {
      return OpenBelow(parent, name, std::strlen(name), false, nullptr) && HoldAsOwn();
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

void Dir::FreshName(const char* tag, char* out, size_t size, const char* for_name) const {
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, out, size);
    if (KindOf(out) == EntryKind::kMissing) return;
  }
}

}  // namespace orvanel::fsbase
