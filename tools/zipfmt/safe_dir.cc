/*
 * Holds directories open by handle and creates, renames, links and removes entries in them, once
 * for Windows and once for POSIX. POSIX resolves an entry's name against the directory's
 * descriptor; Windows joins it to path_ and relies on the open handle to keep the directory from
 * being renamed meanwhile. A Dir starts with OpenNamed and descends with OpenBelow; CreateFresh
 * then fills in a FreshFile, which is written, synced and closed before Rename gives it its final
 * name. In both classes a handle_ of -1 means closed.
 */
#include "zipfmt/safe_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#endif

namespace orvanel::zip {

namespace {

// dir "/" name (n bytes), in a buffer from malloc.
char* Join(const char* dir, const char* name, size_t n) {
  const size_t d = std::strlen(dir);
  // An empty dir gets no separator, so Join("", name, n) is just a terminated copy of n bytes.
  // "out" and "a" need 3 + 1 + 1 + 1 = 6 bytes.
  const bool sep = d > 0 && dir[d - 1] != '/' && dir[d - 1] != '\\';
  char* p = static_cast<char*>(std::malloc(d + sep + n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, dir, d);
  if (sep) p[d] = '/';
  std::memcpy(p + d + sep, name, n);
  p[d + sep + n] = '\0';
  return p;
}

// Because it goes through Join, the copy gains a final separator when s lacks one: "out" becomes
// "out/", while "/" and "" stay as they are.
char* Copy(const char* s) { return Join(s, "", 0); }

unsigned long ProcessNumber();
// Closes a file handle or descriptor; false when the system says it failed.
bool CloseNative(intptr_t handle);

// Numbers differ between processes and between calls, so that two
// extractions side by side rarely try the same name.
void MakeName(const char* tag, unsigned attempt, const char* for_name,
              char* out, size_t size) {
  static unsigned counter = 0;
  // Process 4242 asking first for tag "new" gets ".orvanel-new-4242-0". The counter and the
  // attempt both advance on a retry, so one loop starting at 0 tries 0, 2, 4 and so on.
  const int n = std::snprintf(out, size, ".orvanel-%s-%lu-%u", tag,
                              ProcessNumber(), counter++ + attempt);
  // A name too long to carry is left out: such a file is no catalog's.
  if (for_name != nullptr && n > 0 &&
      static_cast<size_t>(n) + 1 + std::strlen(for_name) < size) {
    // The tilde overwrites the terminator and for_name brings its own. With n = 19 and a
    // 12-character for_name the result is 32 characters, and the strict comparison above leaves
    // room for the byte that ends it.
    out[n] = '~';
    std::memcpy(out + n + 1, for_name, std::strlen(for_name) + 1);
  }
}

// Bounds the search for a free name, so that a directory where each try collides ends in a result
// and not in an endless loop.
constexpr unsigned kAttempts = 1000;

}  // namespace

#ifdef _WIN32

namespace {

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

bool CloseNative(intptr_t handle) {
  return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

// Returns a buffer the caller frees, or null when memory runs out or s is not valid UTF-8; bad
// bytes are refused, not replaced, so two different names cannot turn into one. The length of -1
// makes n count the terminator, which is why nothing is added to the allocation.
wchar_t* Wide(const char* s) {
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1,
                                    nullptr, 0);
  if (n <= 0) return nullptr;
  wchar_t* w = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * n));
  if (w != nullptr) MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s, -1, w, n);
  return w;
}

// The wide path of name in dir.
class WideIn {
 public:
  WideIn(const char* dir, const char* name) {
    char* joined = Join(dir, name, std::strlen(name));
    if (joined != nullptr) w_ = Wide(joined);
    std::free(joined);
    // Bad UTF-8 and lack of memory both end here, so a caller that finds get() null can return at
    // once with errno already set.
    if (w_ == nullptr) errno = ENOENT;
  }
  ~WideIn() { std::free(w_); }
  WideIn(const WideIn&) = delete;
  WideIn& operator=(const WideIn&) = delete;
  const wchar_t* get() const { return w_; }

 private:
  wchar_t* w_ = nullptr;
};

// Translates system errors into errno values, so that callers can test the same codes on both
// platforms. Both "exists" codes become EEXIST, and a file somebody else has open or locked
// becomes EACCES.
void SetErrno(DWORD why) {
  switch (why) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: errno = EACCES; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    default: errno = EIO;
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
  // Windows opens a directory this way only with FILE_FLAG_BACKUP_SEMANTICS. Without follow, a
  // reparse point is opened as itself, which lets OpenBelow see it and refuse it.
  return CreateFileW(path, FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS |
                         (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                     nullptr);
}

}  // namespace

bool FreshFile::Write(const unsigned char* data, size_t n) {
  while (n > 0) {
    // WriteFile counts in 32 bits, so large buffers go out in pieces of at most 1 GiB: 3 GiB takes
    // at least three calls.
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &done,
                   nullptr)) {
      SetErrno(GetLastError());
      return false;
    }
    data += done;
    n -= done;
  }
  return true;
}

bool FreshFile::Sync() {
  return FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0;
}

// Unix second 0 becomes 11644473600 * 10000000 = 116444736000000000. The access and write times
// are both set; the null argument leaves the creation time alone.
bool FreshFile::SetModificationTime(int64_t unix_seconds) {
  // 100 ns intervals since 1601.
  const uint64_t t = (static_cast<uint64_t>(unix_seconds) + 11644473600ull) *
                     10000000ull;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return SetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, &ft, &ft) != 0;
}

bool FreshFile::MakeExecutable() { return true; }

std::FILE* FreshFile::OpenStream() {
  // The stream gets a duplicate handle, so closing it leaves handle_ open for Sync and Close. The
  // two share one file position.
  HANDLE h = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle_),
                       GetCurrentProcess(), &h, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    SetErrno(GetLastError());
    return nullptr;
  }
  // From here on the descriptor owns h: on success only _close or fclose may end it, and
  // CloseHandle is right only when this call fails.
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
  // Whatever was open is given up first, so after a failure this Dir is closed and does not still
  // point at the old directory.
  Close();
  wchar_t* w = Wide(path);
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

bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make,
                    bool* made) {
  Close();
  if (made != nullptr) *made = false;
  char* joined = Join(parent.path(), name, n);
  wchar_t* w = joined != nullptr ? Wide(joined) : nullptr;
  bool ok = false;
  if (w != nullptr) {
    // Failure is not reported here, since a directory that already exists fails too. The open that
    // follows decides, and *made stays false unless this call did the making.
    if (make && CreateDirectoryW(w, nullptr) && made != nullptr) *made = true;
    // The attributes are read from the handle, not from the path, so what was examined is exactly
    // what is kept open.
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
      // path_ takes over the buffer; joined is cleared so that the shared cleanup below does not
      // free it.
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
  // This Dir is closed before other is read, so other must be a different object.
  Close();
  HANDLE h = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(),
                       reinterpret_cast<HANDLE>(other.handle_),
                       GetCurrentProcess(), &h, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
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
  // Whatever keeps the attributes from being read counts as missing, not just an absent name.
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
  // Tested before the directory bit because a junction carries both and must come out as a link.
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool Dir::CreateFresh(const char* tag, FreshFile* file,
                      const char* for_name) const {
  file->Close();
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, file->name_, sizeof file->name_);
    WideIn w(path(), file->name_);
    if (w.get() == nullptr) {
      file->name_[0] = '\0';
      return false;
    }
    // CREATE_NEW looks for the name and makes the file in one step, so nothing can slip in
    // between. Others may read the file while it is open but not write, rename or delete it, so it
    // has to be closed before Rename.
    HANDLE h = CreateFileW(w.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      file->handle_ = reinterpret_cast<intptr_t>(h);
      return true;
    }
    // Only a taken name is worth another number; other errors would repeat. The cleared name_
    // tells the owner that there is nothing to remove.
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

bool Dir::Rename(const char* from, const char* to) const {
  return RenameFrom(*this, from, to);
}

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  WideIn f(source.path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  // No copying is allowed for, so a move to another volume fails instead of turning into a copy
  // that could be seen half done.
  return Succeeded(MoveFileExW(f.get(), t.get(), MOVEFILE_REPLACE_EXISTING));
}

bool Dir::Link(const char* from, const char* to) const {
  WideIn f(path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  // CreateHardLinkW takes the new name first, the reverse of this method's order.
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

#else  // POSIX

namespace {

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

bool CloseNative(intptr_t handle) { return close(static_cast<int>(handle)) == 0; }

}  // namespace

bool FreshFile::Write(const unsigned char* data, size_t n) {
  while (n > 0) {
    // write may take fewer bytes than asked: if 4 of 10 go out, the next round offers the
    // remaining 6. A signal that interrupts it before any byte is written only causes another try.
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
  // The first entry is the access time, the second the modification time; both get the same whole
  // second.
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(unix_seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return futimens(static_cast<int>(handle_), times) == 0;
}

bool FreshFile::MakeExecutable() {
  const int fd = static_cast<int>(handle_);
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  // Mode 0644 has read bits 0444, shifted to 0111, giving 0755; 0640 gives 0750, so those without
  // read leave gain nothing. The 07777 mask drops the file type bits that st_mode also holds.
  const mode_t read_bits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  // Each read bit sits two places above its execute bit.
  return fchmod(fd, (st.st_mode & 07777) | (read_bits >> 2)) == 0;
}

std::FILE* FreshFile::OpenStream() {
  // A descriptor of its own lets the caller close the stream while handle_ stays open. Both share
  // one file offset.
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

bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make,
                    bool* made) {
  Close();
  if (made != nullptr) *made = false;
  // name need not end after n bytes, and the system calls want a terminated string, hence this
  // copy beside the full path kept for messages.
  char* part = Join("", name, n);
  char* joined = Join(parent.path(), name, n);
  bool ok = false;
  if (part != nullptr && joined != nullptr) {
    const int pfd = static_cast<int>(parent.handle_);
    // An existing directory makes this fail with EEXIST, which is fine: the openat below settles
    // whether the name can be entered.
    if (make && mkdirat(pfd, part, 0777) == 0 && made != nullptr) *made = true;
    const int fd =
        openat(pfd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      handle_ = fd;
      path_ = joined;
      joined = nullptr;
      ok = true;
    } else if (errno == ENOTDIR) {
      // O_NOFOLLOW|O_DIRECTORY on a link says ENOTDIR on some systems.
      struct stat st;
      if (fstatat(pfd, part, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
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

bool Dir::CreateFresh(const char* tag, FreshFile* file,
                      const char* for_name) const {
  file->Close();
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, file->name_, sizeof file->name_);
    // O_EXCL makes creation fail if the name exists in any form, even as a dangling link. The
    // process's umask trims the 0666.
    const int fd = openat(static_cast<int>(handle_), file->name_,
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (fd >= 0) {
      file->handle_ = fd;
      return true;
    }
    if (errno != EEXIST) break;
  }
  // errno is now either the error that ended the loop early or EEXIST from the last try.
  const int why = errno;
  file->name_[0] = '\0';
  errno = why;
  return false;
}

bool Dir::Rename(const char* from, const char* to) const {
  return RenameFrom(*this, from, to);
}

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  // Both names are resolved against open descriptors, so renaming either directory in the meantime
  // does not redirect the move.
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

// A second call does nothing and returns true. handle_ is reset even when closing fails, because
// the number may already belong to another file. name_ stays, since Rename and Remove need it
// after the close.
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

// other is emptied after the handover, otherwise both destructors would close one handle and free
// one path.
void Dir::TakeFrom(Dir* other) {
  Close();
  handle_ = other->handle_;
  path_ = other->path_;
  other->handle_ = -1;
  other->path_ = nullptr;
}

void Dir::FreshName(const char* tag, char* out, size_t size,
                    const char* for_name) const {
  // Nothing is made to hold the name, so it is known to be free only at the moment KindOf looks.
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    MakeName(tag, attempt, for_name, out, size);
    if (KindOf(out) == EntryKind::kMissing) return;
  }
}

}  // namespace orvanel::zip
