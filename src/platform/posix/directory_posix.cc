/*
 * Copies and renames files, makes, lists, syncs and removes directories, and compares paths,
 * reporting failures as Windows error codes with 0 for success. Paths are brought into native form
 * before they reach the system; copy and rename use NativeFilePath, so they may land on an
 * existing file spelled in another case. CurrentDirectory feeds AbsolutePath, which feeds
 * ComparablePath, so for relative paths these depend on the process-wide directory that
 * ChangeCurrentDirectory sets.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/directory.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/posix_path.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

// Owns one descriptor for the length of a scope. It may hold the negative result of a failed open,
// which is never closed, so callers test get() first. Copying is deleted because two owners would
// close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failed close (a delayed write error) is seen.
  int Close() {
    int result = ::close(fd_);
    // Cleared even when the close failed, so that the destructor does not close a number that may
    // by then belong to another open.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

unsigned long CopyContent(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return WindowsErrorFromErrno(errno);
    }
    if (got == 0) return 0;
    // A write may take only part of the buffer: if 65536 bytes were read and 40000 written, the
    // next write offers the remaining 25536.
    ssize_t done = 0;
    while (done < got) {
      ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return WindowsErrorFromErrno(errno);
      }
      done += put;
    }
  }
}

}  // namespace

namespace {

// The order matters: both ends are opened and checked before anything is emptied, so a refusal up
// to then leaves an existing target's content alone. From the truncation on, a failure removes the
// target's name, so that no partial copy is left under it.
unsigned long Copy(const char* from, const char* to, bool new_name) {
  std::string source_path = NativeFilePath(from);
  std::string target_path = NativeFilePath(to);
  // Read as a table is (file.h): a pipe or a device at the name is refused
  // rather than waited on.
  Descriptor source(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (source.get() < 0) return ErrorForPath(errno, source_path);
  struct stat source_stat;
  if (::fstat(source.get(), &source_stat) != 0) return WindowsErrorFromErrno(errno);
  if (S_ISDIR(source_stat.st_mode)) return system_error::kAccessDenied;
  if (!S_ISREG(source_stat.st_mode)) return system_error::kNotPlainFile;
  // F_SETFL cannot change the access mode, so 0 only drops O_NONBLOCK, which was wanted for the
  // open alone.
  if (::fcntl(source.get(), F_SETFL, 0) != 0) return WindowsErrorFromErrno(errno);
  mode_t mode = source_stat.st_mode & 0777;

  // Not truncated on opening: the target may turn out to be the source.
  // Never written through a link at its name, nor into a pipe or device.
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (new_name ? O_EXCL : 0);
  Descriptor target(::open(target_path.c_str(), flags, mode));
  if (target.get() < 0) {
    if (errno == EEXIST) return system_error::kAlreadyExists;
    if (errno == ELOOP || errno == ENXIO) return system_error::kNotPlainFile;
    // With O_CREAT a missing file is no error, so ENOENT here points at the directory on the way
    // to it.
    return errno == ENOENT ? system_error::kPathNotFound : WindowsErrorFromErrno(errno);
  }
  struct stat target_stat;
  if (::fstat(target.get(), &target_stat) != 0) return WindowsErrorFromErrno(errno);
  if (!S_ISREG(target_stat.st_mode)) return system_error::kNotPlainFile;
  if (::fcntl(target.get(), F_SETFL, 0) != 0) return WindowsErrorFromErrno(errno);
  // Device and inode together identify a file, so two hard links to it are caught as well as two
  // spellings of one path. Truncating it would destroy the source before the first read.
  if (target_stat.st_dev == source_stat.st_dev && target_stat.st_ino == source_stat.st_ino) {
    return system_error::kSharingViolation;
  }
  unsigned long code = 0;
  if (::ftruncate(target.get(), 0) != 0) code = WindowsErrorFromErrno(errno);
  if (code == 0) code = CopyContent(source.get(), target.get());
  // A replaced file keeps its old permissions unless told; a file system
  // without permissions refuses this harmlessly.
  if (code == 0) (void)::fchmod(target.get(), mode);
  // The close runs after a failure too, but the earlier code is the one reported.
  if (target.Close() != 0 && code == 0) code = WindowsErrorFromErrno(errno);
  if (code != 0) ::unlink(target_path.c_str());
  return code;
}

}  // namespace

unsigned long CopyWholeFile(const char* from, const char* to) { return Copy(from, to, false); }

unsigned long CopyToNewFile(const char* from, const char* to) { return Copy(from, to, true); }

unsigned long RenameFile(const char* from, const char* to) {
  // A file whose name differs from `to` only in case is the one replaced,
  // as on Windows: otherwise the old file would stay beside the new one.
  std::string source_path = NativeFilePath(from);
  std::string target_path = NativeFilePath(to);
  if (::rename(source_path.c_str(), target_path.c_str()) == 0) return 0;
  if (errno == EXDEV) return system_error::kNotSameDevice;
  return ErrorForPath(errno, source_path);
}

bool CanOpenForReadWrite(const char* path) {
  std::string native = NativePath(path);
  struct stat st;
  if (::stat(native.c_str(), &st) != 0) return false;
  // A directory cannot be opened for writing, so its permissions are asked for instead.
  if (S_ISDIR(st.st_mode)) return ::access(native.c_str(), R_OK | W_OK) == 0;
  // Non-blocking, so that a named pipe without a writer does not hang here.
  int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

unsigned long MakeDir(const char* path) {
  std::string native = NativePath(path);
  if (::mkdir(native.c_str(), 0777) == 0) return 0;
  // ENOENT from mkdir means that a parent is missing, hence the directory form of the code.
  return WindowsErrorFromErrno(errno, /*is_directory_lookup=*/true);
}

unsigned long RemoveEmptyDir(const char* path) {
  std::string native = NativePath(path);
  if (::rmdir(native.c_str()) == 0) return 0;
  // Saved because the lstat below may overwrite errno.
  int error = errno;
  // POSIX allows either value for a directory that still has entries.
  if (error == ENOTEMPTY || error == EEXIST) return system_error::kDirNotEmpty;
  if (error == ENOTDIR) {
    // ENOTDIR also comes from a plain file in the middle of the path. lstat then fails too, and
    // the general mapping below answers.
    struct stat st;
    // A file, not a directory.
    if (::lstat(native.c_str(), &st) == 0) return system_error::kDirectory;
  }
  return ErrorForPath(error, native);
}

unsigned long ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::string native = NativePath(path);
  DIR* dir = ::opendir(native.c_str());
  if (dir == nullptr) return WindowsErrorFromErrno(errno, /*is_directory_lookup=*/true);
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on each turn because the calls in the loop body may have set it.
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_directory = entry->d_type == DT_DIR;
    // Some file systems leave the type unknown. lstat keeps the answer the same as for the others:
    // a link to a directory is not listed as a directory.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      std::string full = native + "/" + name;
      is_directory = ::lstat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    entries->push_back(DirectoryEntry{name, is_directory});
  }
  // Taken before closedir can change it. After a read error the entries gathered so far stay in
  // the vector.
  int error = errno;
  ::closedir(dir);
  return error == 0 ? 0 : WindowsErrorFromErrno(error);
}

unsigned long ChangeCurrentDirectory(const char* path) {
  std::string native = NativePath(path);
  if (::chdir(native.c_str()) == 0) return 0;
  return ErrorForPath(errno, native);
}

unsigned long CurrentDirectory(std::string* out) {
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      *out = buffer.data();
      return 0;
    }
    // ERANGE means only that the buffer was too small, so it grows from 256 to 512, 1024 and so
    // on.
    if (errno != ERANGE) return WindowsErrorFromErrno(errno, /*is_directory_lookup=*/true);
    buffer.resize(buffer.size() * 2);
  }
}

// The result keeps the caller's separators: "\data\x" comes back unchanged, and "t\x" in /home
// gives "/home/t\x". Turn it into native form before a system call.
unsigned long AbsolutePath(const char* path, std::string* out) {
  std::string native = NativePath(path);
  if (!native.empty() && native[0] == '/') {
    *out = path;
    return 0;
  }
  std::string current;
  unsigned long code = CurrentDirectory(&current);
  if (code != 0) return code;
  *out = current + "/" + path;
  return 0;
}

// A missing file on either side is an answer, not an error: the result is 0 with *same false. stat
// follows links, so a link and its target count as the same file.
unsigned long SameFile(const char* a, const char* b, bool* same) {
  *same = false;
  std::string first = NativePath(a);
  std::string second = NativePath(b);
  struct stat first_stat;
  struct stat second_stat;
  if (::stat(first.c_str(), &first_stat) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? 0 : WindowsErrorFromErrno(errno);
  }
  if (::stat(second.c_str(), &second_stat) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? 0 : WindowsErrorFromErrno(errno);
  }
  *same = first_stat.st_dev == second_stat.st_dev && first_stat.st_ino == second_stat.st_ino;
  return 0;
}

// Works on the text alone once the path is absolute: links are not resolved, letter case is kept
// and the file need not exist. "/a/./b/../c/" becomes "\a\c", and the root becomes "\".
unsigned long ComparablePath(const char* path, std::string* out) {
  std::string absolute;
  unsigned long code = AbsolutePath(path, &absolute);
  if (code != 0) return code;
  const std::string native = NativePath(absolute.c_str());
  std::vector<std::string> parts;
  size_t start = 0;
  // At start == size the last part is empty and is skipped; start then moves to size + 1, which
  // ends the loop.
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();  // ".." of the root is the root
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string comparable;
  for (const std::string& part : parts) comparable += "\\" + part;
  *out = comparable.empty() ? "\\" : comparable;
  return 0;
}

std::string ShownPath(const std::string& path) { return NativePath(path.c_str()); }

bool PathsHaveDrives() { return false; }

// Syncing a file does not by itself make its directory entry durable, so a name just created or
// renamed needs this on its directory as well.
unsigned long SyncDirectory(const char* path) {
  std::string native = NativePath(path);
  Descriptor dir(::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return ErrorForPath(errno, native);
  if (::fsync(dir.get()) != 0) return WindowsErrorFromErrno(errno);
  return 0;
}

}  // namespace orvanel
