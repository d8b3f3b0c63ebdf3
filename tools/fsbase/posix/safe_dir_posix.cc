/*
 * Works on files through a held directory descriptor, so that later calls reach the same directory
 * even if its path is renamed or replaced meanwhile. A Dir is opened by path once or below another
 * Dir, then reaches entries by name with the *at calls, which here do not follow a link in the
 * last part. An exclusive flock marks a file or directory as held by a live process; the kernel
 * drops it once the last descriptor sharing it closes, so a killed run leaves no stale hold.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/safe_dir.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

unsigned long ProcessNumber() { return static_cast<unsigned long>(getpid()); }

int64_t ProcessOwner() { return static_cast<int64_t>(geteuid()); }

bool CloseNative(intptr_t handle) { return close(static_cast<int>(handle)) == 0; }

// The copy shares the original's file offset and flock, but each is closed on its own; the lock
// lasts until both are closed.
bool DuplicateNative(intptr_t handle, intptr_t* copy) {
  const int fd = fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  *copy = fd;
  return true;
}

bool OpenFilesKeepTheirNames() { return false; }

// O_EXCL makes an existing name fail, even a dangling link, so a file already there is never
// opened or cut.
bool CreateNewFile(const Dir& dir, const char* name, intptr_t* handle) {
  const int fd = openat(static_cast<int>(dir.native()), name,
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Held as this process's own while open (Dir::InUse).
  flock(fd, LOCK_EX | LOCK_NB);
  *handle = fd;
  return true;
}

bool MakeOwnDirectory(const Dir& parent, const char* name) {
  return mkdirat(static_cast<int>(parent.native()), name, 0700) == 0;
}

bool RandomLetters(char out[9]) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[8];
  size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until all eight are filled.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(n);
  }
  // The remainder picks one of 36 characters: byte 37 gives index 1, "b".
  for (int i = 0; i < 8; ++i) out[i] = kLetters[bytes[i] % 36];
  out[8] = '\0';
  return true;
}

namespace {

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
  // O_NONBLOCK keeps a FIFO without a writer from hanging the open; Checksum and ReadWhole then
  // turn away what is not a regular file.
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

// Reads to the end of the file rather than trusting st_size, so *size and *crc describe the same
// bytes. Both may hold partial results when this returns false.
bool Dir::Checksum(const char* name, uint64_t* size, uint32_t* crc) const {
  *size = 0;
  *crc = 0;
  const int fd = OpenToRead(static_cast<int>(handle_), name);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok && errno == 0) errno = EINVAL;
  unsigned char* buffer = ok ? static_cast<unsigned char*>(std::malloc(kReadChunk)) : nullptr;
  uLong sum = crc32(0L, Z_NULL, 0);
  while (buffer != nullptr) {
    const ssize_t got = read(fd, buffer, kReadChunk);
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
  // The size is fixed here: a file that shrinks during the read fails, and bytes added later are
  // not read. An empty file succeeds with *n 0.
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
  // The extra byte lets callers treat the data as a C string; *n does not count it.
  p[size] = '\0';
  *data = p;
  *n = size;
  return true;
}

bool Dir::InUse(const char* name) const {
  const int fd = OpenToRead(static_cast<int>(handle_), name);
  if (fd < 0) return false;
  // A shared lock is refused while another open of the file holds the exclusive one, even an open
  // in this same process. If it is granted, the close below gives it up again.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

bool Dir::HoldAsOwn() { return flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0; }

bool Dir::List(void (*each)(void*, const char*), void* context) const {
  // closedir closes the descriptor it was given, so it gets a copy and handle_ stays open.
  const int fd = fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return false;
  DIR* d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  // The copy shares its position with handle_; without the rewind, a second List would start where
  // the first ended.
  rewinddir(d);
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      each(context, e->d_name);
    }
    // readdir returns null both at the end and on an error, and only errno tells them apart; the
    // callback may have changed it.
    errno = 0;
  }
  const bool ok = errno == 0;
  closedir(d);
  return ok;
}

// Changes the working directory of the whole process, so relative paths elsewhere resolve from
// here afterwards.
bool Dir::Enter() const { return fchdir(static_cast<int>(handle_)) == 0; }

bool Dir::Sync() const { return fsync(static_cast<int>(handle_)) == 0; }

bool FreshFile::Write(const unsigned char* data, size_t n) {
  // write may take only part: when 60 of 100 bytes go out, the next turn offers the other 40.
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

// Gives execute permission to just those who can read: mode 0640 has read bits 0440, shifted to
// 0110, which makes 0750.
bool FreshFile::MakeExecutable() {
  const int fd = static_cast<int>(handle_);
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  const mode_t read_bits = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  // Each read bit sits two places above its execute bit.
  return fchmod(fd, (st.st_mode & 07777) | (read_bits >> 2)) == 0;
}

// The stream owns a duplicate, so fclose leaves handle_ open for Sync and the rest. Its buffered
// data must be flushed before Sync can cover it.
std::FILE* FreshFile::OpenStream() {
  intptr_t fd = -1;
  if (!DuplicateNative(handle_, &fd)) return nullptr;
  std::FILE* f = fdopen(static_cast<int>(fd), "wb");
  if (f == nullptr) close(static_cast<int>(fd));
  return f;
}

// Links in path are followed here, whereas OpenBelow refuses a link as the last part. An earlier
// directory is let go even when the open fails.
bool Dir::OpenNamed(const char* path) {
  Close();
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  path_ = DirPath(path);
  return true;
}

bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make, bool* made) {
  Close();
  if (made != nullptr) *made = false;
  char* part = JoinPath("", name, n);
  char* joined = JoinPath(parent.path(), name, n);
  bool ok = false;
  if (part != nullptr && joined != nullptr) {
    const int pfd = static_cast<int>(parent.handle_);
    // A failure is not acted on here, since the directory may already exist; the openat below
    // decides. *made is set only if this call created it.
    if (make && mkdirat(pfd, part, 0777) == 0 && made != nullptr) *made = true;
    const int fd = openat(pfd, part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      handle_ = fd;
      path_ = joined;
      // path_ now owns the string; clearing joined keeps the free below from releasing it.
      joined = nullptr;
      ok = true;
    } else if (errno == ENOTDIR) {
      // O_NOFOLLOW|O_DIRECTORY on a link says ENOTDIR on some systems.
      struct stat st;
      if (fstatat(pfd, part, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        // Gives callers one error for a link, whichever the system chose.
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

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  return renameat(static_cast<int>(source.handle_), from, static_cast<int>(handle_), to) == 0;
}

// Fails when to already exists, unlike a rename, which replaces it.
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

}  // namespace orvanel::fsbase
