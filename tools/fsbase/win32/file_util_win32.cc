/*
 * Gives the path and stream calls their Windows form: a function that takes a path turns it from
 * UTF-8 into UTF-16 first and makes no system call when that fails. Failure comes back as false, a
 * null stream or, from Stat, a PathInfo left as constructed. The CRT calls set errno themselves;
 * after Win32 calls it is set by hand.
 */
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/utime.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

#include "fsbase/file_util.h"
#include "fsbase/system.h"
#include "fsbase/win32/wide_text.h"

namespace orvanel::fsbase {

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

bool MakeOneDirectory(const char* path) {
  WidePath wpath(path);
  return Ok(wpath) && _wmkdir(wpath.get()) == 0;
}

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
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
  // which could be seen half written.
  if (MoveFileExW(wfrom.get(), wto.get(), MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  const DWORD why = GetLastError();
  // A target that another program holds open and one that may not be written both read as EACCES;
  // any other cause is EIO.
  errno = why == ERROR_ACCESS_DENIED || why == ERROR_SHARING_VIOLATION ? EACCES : EIO;
  return false;
}

bool SetModificationTime(const char* path, int64_t unix_seconds) {
  WidePath wpath(path);
  struct __utimbuf64 times;
  // The call sets both times, so the access time is given the same value.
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
  // A path that does not fit is cut and n equals capacity, so only a smaller n is a whole path.
  if (n > 0 && n < capacity) {
    HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      // From here the descriptor owns h, and after _fdopen the stream owns the descriptor; each
      // failure therefore closes only the outermost owner.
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

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

bool IsDriveColon(char c) { return c == ':'; }

}  // namespace orvanel::fsbase
