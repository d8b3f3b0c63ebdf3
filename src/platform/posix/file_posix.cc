#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/env.h"
#include "platform/posix/overwrite_in_place.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/posix_path.h"
#include "platform/system_error.h"
#include "platform/system_file.h"
#include "platform/writer_registry.h"

namespace orvanel {

struct SystemFile::Rep {
  explicit Rep(int descriptor) : fd(descriptor) {}
  int fd;
  bool exclusive = false;  // holds the writer's signals; registered
  FileIdentity id;
  // The shared mapping Update stores through, tried at the first Update
  // of an exclusive file. It may reach past the end of the file (never
  // touched there); `backed` is how many bytes from the start the file
  // holds with blocks of their own, as this writer knows it.
  enum { kUntried, kMapped, kRefused } map_state = kUntried;
  char* map = nullptr;
  size_t map_length = 0;
  uint64_t backed = 0;

  // Whether `end` bytes from the start can be stored through the mapping,
  // mapping (again) as needed.
  bool MappedTo(uint64_t end);
  void Unmap();
};

namespace {

Status FromErrno(int error) { return Status::FromCode(WindowsErrorFromErrno(error)); }

bool HeldElsewhere(int error) { return error == EAGAIN || error == EACCES || error == EWOULDBLOCK; }

// One open-file-description lock call on a range: these belong to the
// descriptor, not the process, so that closing another descriptor of the
// file drops nothing and two writers of one process exclude each other.
int RangeLock(int fd, short type, const LockRange& range, int command) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(range.offset);
  lock.l_len = static_cast<off_t>(range.length);
  lock.l_pid = 0;
  return ::fcntl(fd, command, &lock) == 0 ? 0 : errno;
}

// Takes every signal once; on failure lets go of what it took and gives
// the errno of the one refused.
int TakeSignals(int fd, const LockRange* ranges, size_t count) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
  for (size_t i = 0; i < count; ++i) {
    int error = RangeLock(fd, F_WRLCK, ranges[i], F_OFD_SETLK);
    if (error != 0) {
      while (i-- > 0) RangeLock(fd, F_UNLCK, ranges[i], F_OFD_SETLK);
      ::flock(fd, LOCK_UN);
      return error;
    }
  }
  return 0;
}

// Opens `native` with `access` (O_RDONLY or O_RDWR) as file.h says a
// reader or a writer may: a writer never through a link at the name, a
// file it makes made new, and nobody waiting on a pipe or a device.
// Returns the descriptor, with the file's *st and whether the open made
// it, or -1 with *code set.
int OpenPlain(const std::string& native, int access, File::Making making, struct stat* st,
              bool* made, unsigned long* code) {
  const bool writer = access != O_RDONLY;
  const int flags = access | O_CLOEXEC | O_NOCTTY | (writer ? O_NOFOLLOW : 0);
  *made = false;
  // A name made by someone else between the two opens is looked at again.
  for (int attempt = 0;; ++attempt) {
    int fd = -1;
    if (making != File::kMakeNew) fd = ::open(native.c_str(), flags | O_NONBLOCK);
    if (making == File::kMakeNew || (fd < 0 && errno == ENOENT && making == File::kOpenOrMake)) {
      fd = ::open(native.c_str(), flags | O_CREAT | O_EXCL, 0644);
      if (fd < 0 && errno == EEXIST && making == File::kOpenOrMake && attempt < 8) continue;
      *made = fd >= 0;
    }
    if (fd < 0) {
      // ELOOP: O_NOFOLLOW met a link at the name; ENXIO: a socket, or a
      // device without its driver.
      const bool not_plain = (errno == ELOOP && writer) || errno == ENXIO;
      *code = not_plain ? system_error::kNotPlainFile : ErrorForPath(errno, native);
      return -1;
    }
    unsigned long refused = 0;
    if (::fstat(fd, st) != 0) {
      refused = WindowsErrorFromErrno(errno);
    } else if (S_ISDIR(st->st_mode)) {
      refused = system_error::kAccessDenied;  // no file to read or write
    } else if (!S_ISREG(st->st_mode)) {
      refused = system_error::kNotPlainFile;
    } else if (!*made && ::fcntl(fd, F_SETFL, 0) != 0) {
      // O_NONBLOCK off again (the only status flag the open set): reads
      // and writes of a plain file wait for the disk as they should.
      refused = WindowsErrorFromErrno(errno);
    }
    if (refused == 0) return fd;
    ::close(fd);
    *code = refused;
    return -1;
  }
}

// Mappings grow by doubling from here, so that an index growing a page at
// a time is mapped again only now and then.
constexpr size_t kFirstMapLength = 64 * 1024;

}  // namespace

void SystemFile::Rep::Unmap() {
  if (map != nullptr) ::munmap(map, map_length);
  map = nullptr;
  map_length = 0;
}

bool SystemFile::Rep::MappedTo(uint64_t end) {
  if (map_state == kRefused) return false;
  if (map_state == kUntried) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !BackInPlace(fd, static_cast<uint64_t>(st.st_size))) {
      map_state = kRefused;
      return false;
    }
    backed = static_cast<uint64_t>(st.st_size);
    map_state = kMapped;
  }
  if (end > backed) return false;
  if (end <= map_length) return true;
  size_t length = map_length != 0 ? map_length : kFirstMapLength;
  while (length < end) length *= 2;
  Unmap();
  void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    map_state = kRefused;
    return false;
  }
  map = static_cast<char*>(mapped);
  map_length = length;
  return true;
}

SystemFile::SystemFile(Rep* rep) : rep_(rep) {}

SystemFile::~SystemFile() {
  rep_->Unmap();
  // Closing the descriptor drops its signals; only then may another
  // writer of this process try for them.
  ::close(rep_->fd);
  if (rep_->exclusive) ReleaseWriter(rep_->id);
  delete rep_;
}

Status SystemFile::OpenExclusive(const char* path, Making making, const LockRange* ranges,
                                 size_t count, File** out) {
  *out = nullptr;
  std::string native = NativeFilePath(path);
  // The wait is on the seam's clock (env.h), which tests may drive.
  Env* env = Env::Current();
  const uint64_t deadline = env->MonotonicMilliseconds() + ExclusiveWaitMilliseconds();
  for (;;) {
    struct stat st;
    bool made = false;
    unsigned long code = 0;
    const int fd = OpenPlain(native, O_RDWR, making, &st, &made, &code);
    if (fd < 0) return Status::FromCode(code);
    FileIdentity id;
    id.volume = static_cast<uint64_t>(st.st_dev);
    id.file = static_cast<uint64_t>(st.st_ino);
    if (!ClaimWriter(id)) {
      ::close(fd);
      return Status::FromCode(system_error::kSharingViolation);
    }
    int error = TakeSignals(fd, ranges, count);
    if (error == 0) {
      // The holder we waited for may have replaced the file (a pack) or
      // removed it: signals on a file that no longer has this name guard
      // nothing, so try again with what the name holds now (a link put in
      // its place is refused then).
      struct stat now;
      if (::lstat(native.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
          now.st_ino == st.st_ino) {
        Rep* rep = new Rep(fd);
        rep->exclusive = true;
        rep->id = id;
        *out = new SystemFile(rep);
        return Status();
      }
      error = EAGAIN;
    }
    ::close(fd);
    ReleaseWriter(id);
    if (!HeldElsewhere(error)) return FromErrno(error);
    // Whoever holds a file made here a moment ago came after us; the name
    // is not ours to try again.
    if (made && making == File::kMakeNew) return Status::FromCode(system_error::kSharingViolation);
    if (env->MonotonicMilliseconds() >= deadline)
      return Status::FromCode(system_error::kSharingViolation);
    env->SleepMilliseconds(10);
  }
}

namespace {

// Whether a line of /proc/locks ("1: FLOCK ADVISORY WRITE 1234
// 08:01:5678 0 EOF") is a flock held on the file of `st`; a waiter's line
// ("1: -> FLOCK ...") holds nothing.
bool IsFlockOf(const char* line, const struct stat& st) {
  char kind[16];
  unsigned major_number = 0, minor_number = 0;
  unsigned long long inode = 0;
  return std::strstr(line, "->") == nullptr &&
         std::sscanf(line, "%*[^:]: %15s %*s %*s %*s %x:%x:%llu", kind, &major_number,
                     &minor_number, &inode) == 4 &&
         std::strcmp(kind, "FLOCK") == 0 && major_number == major(st.st_dev) &&
         minor_number == minor(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino);
}

// Whether anybody holds a flock on the file open at fd, shared or
// exclusive: an engine holds LOCK_SH for as long as it has a table open
// and may append meanwhile, and asking for a flock would take one. Linux
// lists every lock in /proc/locks by device and inode, but only holders in
// this pid namespace, and a page at a time: a line can slip between two
// pages while other locks come and go, so the list is read a few times
// before the answer is no.
bool FlockHeld(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  for (int pass = 0; pass < 4; ++pass) {
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr) return false;
    bool held = false;
    char line[256];
    while (!held && std::fgets(line, sizeof line, locks) != nullptr) held = IsFlockOf(line, st);
    std::fclose(locks);
    if (held) return true;
  }
  return false;
}

}  // namespace

Status SystemFile::TestExclusive(const char* path, const LockRange* ranges, size_t count,
                                 bool* held) {
  *held = false;
  std::string native = NativeFilePath(path);
  // Non-blocking: a pipe at the name must not hang the question.
  int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return Status::FromCode(errno == ENOENT ? 0 : ErrorForPath(errno, native));
  unsigned long result = 0;
  for (size_t i = 0; i < count && !*held; ++i) {
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(ranges[i].offset);
    lock.l_len = static_cast<off_t>(ranges[i].length);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
      result = WindowsErrorFromErrno(errno);
      break;
    }
    *held = lock.l_type != F_UNLCK;
  }
  if (result == 0 && !*held) *held = FlockHeld(fd);
  ::close(fd);
  return Status::FromCode(result);
}

Status SystemFile::Open(const char* path, Mode mode, File** out) {
  *out = nullptr;
  std::string native = NativeFilePath(path);
  struct stat st;
  bool made = false;
  unsigned long code = 0;
  const int fd = OpenPlain(native, mode == kReadOnly ? O_RDONLY : O_RDWR,
                           mode == kCreateTruncate ? kOpenOrMake : kOpenOnly, &st, &made, &code);
  if (fd < 0) return Status::FromCode(code);
  // Emptied only once it is known to be a plain file of its own name.
  if (mode == kCreateTruncate && !made && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return FromErrno(error);
  }
  *out = new SystemFile(new Rep(fd));
  return Status();
}

Status SystemFile::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(rep_->fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = done;
      return FromErrno(errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return Status();
}

Status SystemFile::Write(uint64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(rep_->fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    done += static_cast<size_t>(r);
  }
  // Bytes written from within the backed run have blocks now; a write
  // past it leaves a hole between.
  if (rep_->map_state == Rep::kMapped && offset <= rep_->backed && offset + n > rep_->backed) {
    rep_->backed = offset + n;
  }
  return Status();
}

char* SystemFile::MappedAt(uint64_t offset, size_t n) {
  const uint64_t end = offset + n;
  // Nearly every store of a writer lands in bytes mapped and backed
  // already; only a mapping of an exclusive file has a length.
  if (end <= rep_->map_length && end <= rep_->backed) return rep_->map + offset;
  return rep_->exclusive && rep_->MappedTo(end) ? rep_->map + offset : nullptr;
}

Status SystemFile::Size(uint64_t* size) {
  struct stat st;
  if (::fstat(rep_->fd, &st) != 0) return FromErrno(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return Status();
}

Status SystemFile::Truncate(uint64_t size) {
  if (::ftruncate(rep_->fd, static_cast<off_t>(size)) != 0) return FromErrno(errno);
  // Pages of the mapping past the new end are never touched again; those
  // that a later write brings back count as backed once written.
  if (size < rep_->backed) rep_->backed = size;
  return Status();
}

Status SystemFile::Sync() {
  if (::fsync(rep_->fd) != 0) return FromErrno(errno);
  return Status();
}

}  // namespace orvanel
