#include "fsbase/file_util.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/utime.h>
#include <windows.h>
#else
#include <unistd.h>
#include <utime.h>
#endif

#include "fsbase/wide_text.h"

namespace orvanel::fsbase {

#ifdef _WIN32

namespace {

// A path that is not UTF-8 names no file.
bool Ok(const WidePath& path) {
  if (path.get() == nullptr) errno = ENOENT;
  return path.get() != nullptr;
}

}  // namespace

std::FILE* OpenFile(const char* path, const char* mode) {
  WidePath wpath(path), wmode(mode);
  return Ok(wpath) && Ok(wmode) ? _wfopen(wpath.get(), wmode.get()) : nullptr;
}

bool SeekTo(std::FILE* f, uint64_t offset) {
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET) == 0;
}

int64_t Tell(std::FILE* f) { return _ftelli64(f); }

PathInfo Stat(const char* path) {
  PathInfo info;
  WidePath wpath(path);
  struct _stat64 st;
  if (!Ok(wpath) || _wstat64(wpath.get(), &st) != 0) return info;
  info.kind = (st.st_mode & _S_IFDIR)   ? PathKind::kDirectory
              : (st.st_mode & _S_IFREG) ? PathKind::kFile
                                        : PathKind::kOther;
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtime = static_cast<int64_t>(st.st_mtime);
  return info;
}

namespace {

// The system's call for one directory; errno says why it failed.
bool MakeOneDirectory(const char* path) {
  WidePath wpath(path);
  return Ok(wpath) && _wmkdir(wpath.get()) == 0;
}

}  // namespace

bool RemoveFile(const char* path) {
  WidePath wpath(path);
  return Ok(wpath) && _wremove(wpath.get()) == 0;
}

bool RemoveEmptyDirectory(const char* path) {
  WidePath wpath(path);
  return Ok(wpath) && _wrmdir(wpath.get()) == 0;
}

bool RenameFile(const char* from, const char* to) {
  WidePath wfrom(from), wto(to);
  if (!Ok(wfrom) || !Ok(wto)) return false;
  if (MoveFileExW(wfrom.get(), wto.get(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  const DWORD why = GetLastError();
  errno = why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION ? EACCES : EIO;
  return false;
}

bool SetModificationTime(const char* path, int64_t unix_seconds) {
  WidePath wpath(path);
  struct __utimbuf64 times;
  times.actime = unix_seconds;
  times.modtime = unix_seconds;
  return Ok(wpath) && _wutime64(wpath.get(), &times) == 0;
}

std::FILE* OpenSelf() {
  // Windows has no name for the running image that cannot be swapped: the
  // program's path is opened at once, sharing only reading, so that from
  // then on nobody renames, replaces or writes the file while it is read.
  const DWORD capacity = 32768;  // the longest path, in UTF-16 units
  wchar_t* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * capacity));
  if (wide == nullptr) return nullptr;
  std::FILE* f = nullptr;
  const DWORD n = GetModuleFileNameW(nullptr, wide, capacity);
  if (n > 0 && n < capacity) {
    HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
      if (fd < 0) {
        CloseHandle(h);
      } else {
        f = _fdopen(fd, "rb");
        if (f == nullptr) _close(fd);
      }
    }
  }
  if (f == nullptr) errno = ENOENT;
  std::free(wide);
  return f;
}

#else  // POSIX

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

bool SeekTo(std::FILE* f, uint64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t Tell(std::FILE* f) { return static_cast<int64_t>(ftello(f)); }

PathInfo Stat(const char* path) {
  PathInfo info;
  struct stat st;
  if (stat(path, &st) != 0) return info;
  info.kind = S_ISDIR(st.st_mode)   ? PathKind::kDirectory
              : S_ISREG(st.st_mode) ? PathKind::kFile
                                    : PathKind::kOther;
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtime = static_cast<int64_t>(st.st_mtime);
  return info;
}

namespace {

// The system's call for one directory; errno says why it failed.
bool MakeOneDirectory(const char* path) { return mkdir(path, 0777) == 0; }

}  // namespace

bool RemoveFile(const char* path) { return std::remove(path) == 0; }

bool RemoveEmptyDirectory(const char* path) { return rmdir(path) == 0; }

bool RenameFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool SetModificationTime(const char* path, int64_t unix_seconds) {
  struct utimbuf times;
  times.actime = static_cast<time_t>(unix_seconds);
  times.modtime = static_cast<time_t>(unix_seconds);
  return utime(path, &times) == 0;
}

std::FILE* OpenSelf() {
  // The link itself, not the name it shows: opening it gives the file the
  // process runs from even when another file has since taken its name.
  return std::fopen("/proc/self/exe", "rb");
}

#endif

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

}  // namespace

bool MakeDirectory(const char* path) {
  if (MakeOneDirectory(path)) return true;
  // A directory already there counts as made; for anything else the
  // system's error stays for LastErrorText.
  const int saved = errno;
  const bool is_dir = Stat(path).kind == PathKind::kDirectory;
  if (!is_dir) errno = saved;
  return is_dir;
}

bool MakeDirectories(const char* path) {
  if (path[0] == '\0') return false;
  if (Stat(path).kind == PathKind::kDirectory) return true;
  const size_t len = std::strlen(path);
  char* prefix = static_cast<char*>(std::malloc(len + 1));
  if (prefix == nullptr) return false;
  std::memcpy(prefix, path, len + 1);
  // Make each prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i < len; ++i) {
    if (!IsSeparator(path[i]) || IsSeparator(path[i - 1])) continue;
#ifdef _WIN32
    if (path[i - 1] == ':') continue;  // "C:\" is a drive, not a directory
#endif
    prefix[i] = '\0';
    MakeDirectory(prefix);
    prefix[i] = path[i];
  }
  std::free(prefix);
  return MakeDirectory(path);
}

const char* LastErrorText() { return std::strerror(errno); }

}  // namespace orvanel::fsbase
