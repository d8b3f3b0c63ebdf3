#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/posix_path.h"
#include "platform/system_error.h"

namespace orvanel {

struct File::Rep {
  int fd;
};

File::File(Rep* rep) : rep_(rep) {}

File::~File() {
  ::close(rep_->fd);
  delete rep_;
}

unsigned long File::Open(const char* path, Mode mode, File** out) {
  *out = nullptr;
  int flags = O_CLOEXEC;
  switch (mode) {
    case kReadOnly:
      flags |= O_RDONLY;
      break;
    case kReadWrite:
      flags |= O_RDWR;
      break;
    case kCreateTruncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      break;
  }
  std::string native = NativeFilePath(path);
  int fd = ::open(native.c_str(), flags, 0644);
  if (fd < 0) return ErrorForPath(errno, native);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return system_error::kAccessDenied;  // a directory is no file to read or write
  }
  *out = new File(new Rep{fd});
  return 0;
}

unsigned long File::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(rep_->fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      *got = done;
      return WindowsErrorFromErrno(errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  *got = done;
  return 0;
}

unsigned long File::Write(uint64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(rep_->fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return WindowsErrorFromErrno(errno);
    }
    done += static_cast<size_t>(r);
  }
  return 0;
}

unsigned long File::Size(uint64_t* size) {
  struct stat st;
  if (::fstat(rep_->fd, &st) != 0) return WindowsErrorFromErrno(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

unsigned long File::Truncate(uint64_t size) {
  if (::ftruncate(rep_->fd, static_cast<off_t>(size)) != 0) return WindowsErrorFromErrno(errno);
  return 0;
}

unsigned long File::Sync() {
  if (::fsync(rep_->fd) != 0) return WindowsErrorFromErrno(errno);
  return 0;
}

}  // namespace orvanel
