#include <windows.h>

#include "platform/file.h"

namespace orvanel {

namespace {

// Every transfer names its own offset, so that none depends on where an
// earlier one left the handle's file pointer.
OVERLAPPED At(uint64_t where) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(where);
  at.OffsetHigh = static_cast<DWORD>(where >> 32);
  return at;
}

// One call moves at most 1 GiB: its count is a DWORD, and a size_t may not
// fit one.
DWORD ChunkOf(size_t left) {
  return static_cast<DWORD>(left > 0x40000000 ? 0x40000000 : left);
}

}  // namespace

struct File::Rep {
  HANDLE handle;
};

File::File(Rep* rep) : rep_(rep) {}

File::~File() {
  ::CloseHandle(rep_->handle);
  delete rep_;
}

unsigned long File::Open(const char* path, Mode mode, File** out) {
  *out = nullptr;
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode != kReadOnly) access |= GENERIC_WRITE;
  if (mode == kCreateTruncate) disposition = CREATE_ALWAYS;
  // Others may read and write too: a table copied while it is open must
  // still be readable, and packaging copies open tables.
  HANDLE handle = ::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return ::GetLastError();
  *out = new File(new Rep{handle});
  return 0;
}

unsigned long File::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD read = 0;
    if (!::ReadFile(rep_->handle, p + done, ChunkOf(n - done), &read, &at)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      *got = done;
      return error;
    }
    if (read == 0) break;
    done += read;
  }
  *got = done;
  return 0;
}

unsigned long File::Write(uint64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD written = 0;
    if (!::WriteFile(rep_->handle, p + done, ChunkOf(n - done), &written, &at)) {
      return ::GetLastError();
    }
    done += written;
  }
  return 0;
}

unsigned long File::Size(uint64_t* size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(rep_->handle, &value)) return ::GetLastError();
  *size = static_cast<uint64_t>(value.QuadPart);
  return 0;
}

unsigned long File::Truncate(uint64_t size) {
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFilePointerEx(rep_->handle, where, nullptr, FILE_BEGIN)) return ::GetLastError();
  if (!::SetEndOfFile(rep_->handle)) return ::GetLastError();
  return 0;
}

unsigned long File::Sync() {
  if (!::FlushFileBuffers(rep_->handle)) return ::GetLastError();
  return 0;
}

}  // namespace orvanel
