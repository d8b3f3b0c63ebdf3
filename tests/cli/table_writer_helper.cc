#include "table_writer.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>

#include "fsbase/byte_locks.h"
#endif

namespace orvanel_test {

#ifdef _WIN32

namespace {

// An existing file's handle, or null.
void* OpenHandle(const std::string& path, DWORD access, DWORD share) {
  HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  // Failure becomes null, the one value the constructors and destructors test for.
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

}  // namespace

TableWriter::TableWriter(const std::string& path, long long, long long)
    : handle_(OpenHandle(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ)) {
  held_ = handle_ != nullptr;
}

TableWriter::~TableWriter() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

OpenReader::OpenReader(const std::string& path, bool shares_delete)
    : handle_(OpenHandle(
          path, GENERIC_READ,
          FILE_SHARE_READ | FILE_SHARE_WRITE | (shares_delete ? FILE_SHARE_DELETE : 0))) {
  open_ = handle_ != nullptr;
}

OpenReader::~OpenReader() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

std::string OpenReader::ReadAll() {
  std::string bytes;
  HANDLE h = static_cast<HANDLE>(handle_);
  // Rewinds first, so that a second call starts from the beginning again.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
  return bytes;
}

#else

TableWriter::TableWriter(const std::string& path, long long start, long long length) {
  fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  if (start == kFlockShared || start == kFlockExclusive) {
    held_ = flock(fd_, (start == kFlockShared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
    return;
  }
  held_ =
      orvanel::fsbase::LockBytes(fd_, static_cast<uint64_t>(start), static_cast<uint64_t>(length));
}

TableWriter::~TableWriter() {
  if (fd_ >= 0) close(fd_);
}

OpenReader::OpenReader(const std::string& path, bool) {
  // The :: is needed because the member open() hides the system call.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  open_ = fd_ >= 0;
}

OpenReader::~OpenReader() {
  if (fd_ >= 0) close(fd_);
}

std::string OpenReader::ReadAll() {
  std::string bytes;
  char buffer[4096];
  for (off_t at = 0;;) {
    // Reading at an explicit offset leaves the descriptor's position alone, so each call starts at
    // byte 0; an error ends the loop as the end of file does.
    ssize_t got = pread(fd_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    at += got;
  }
  return bytes;
}

#endif

}  // namespace orvanel_test
