#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/env.h"
#include "platform/system_error.h"
#include "platform/system_file.h"
#include "platform/writer_registry.h"

namespace orvanel {

namespace {

Status LastError() { return Status::FromCode(::GetLastError()); }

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
DWORD ChunkOf(size_t left) { return static_cast<DWORD>(left > 0x40000000 ? 0x40000000 : left); }

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileIdentity id;
  id.volume = info.dwVolumeSerialNumber;
  id.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return id;
}

// Whether the file at `path` is one a writer of this process holds. No
// access is asked for, so no share mode can refuse the look.
bool HeldHere(const char* path) {
  HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool held = ::GetFileInformationByHandle(handle, &info) && WriterHeldHere(IdentityOf(info));
  ::CloseHandle(handle);
  return held;
}

// Why the file open at `handle` is refused as file.h says (0 when it is
// not): a pipe or a device (a name such as "COM1"), a directory, and for
// a writer, which opened the name itself rather than what it points to,
// a reparse point (a symbolic link or a junction).
DWORD RefusalOf(HANDLE handle, bool writer) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) return system_error::kNotPlainFile;
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return ::GetLastError();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return system_error::kAccessDenied;
  if (writer && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return system_error::kNotPlainFile;
  }
  return 0;
}

// Opens `path` with `access` and `share` as file.h says a reader or a
// writer (one asking GENERIC_WRITE) may, the file found or made as
// `making` says; a file made is made with CREATE_NEW, which neither
// follows nor replaces what has the name. INVALID_HANDLE_VALUE with
// *error set on failure; *made says whether the open made the file.
HANDLE OpenPlain(const char* path, DWORD access, DWORD share, File::Making making, bool* made,
                 DWORD* error) {
  const bool writer = (access & GENERIC_WRITE) != 0;
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (writer ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  *made = false;
  // A name made by someone else between the two opens is looked at again.
  for (int attempt = 0;; ++attempt) {
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD why = 0;
    if (making != File::kMakeNew) {
      handle = ::CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
      if (handle == INVALID_HANDLE_VALUE) why = ::GetLastError();
    }
    if (making == File::kMakeNew || (handle == INVALID_HANDLE_VALUE &&
                                     why == ERROR_FILE_NOT_FOUND && making == File::kOpenOrMake)) {
      handle = ::CreateFileA(path, access, share, nullptr, CREATE_NEW, flags, nullptr);
      why = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
      if (why == ERROR_FILE_EXISTS && making == File::kOpenOrMake && attempt < 8) continue;
      if (why == ERROR_FILE_EXISTS) why = ERROR_ALREADY_EXISTS;
      *made = handle != INVALID_HANDLE_VALUE;
    }
    if (handle == INVALID_HANDLE_VALUE) {
      *error = why;
      return handle;
    }
    why = RefusalOf(handle, writer);
    if (why == 0) return handle;
    ::CloseHandle(handle);
    *error = why;
    return INVALID_HANDLE_VALUE;
  }
}

bool LockRangeOf(HANDLE handle, const LockRange& range, bool lock) {
  OVERLAPPED at = At(range.offset);
  DWORD low = static_cast<DWORD>(range.length);
  DWORD high = static_cast<DWORD>(range.length >> 32);
  if (!lock) return ::UnlockFileEx(handle, 0, low, high, &at) != 0;
  return ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, low, high,
                      &at) != 0;
}

}  // namespace

struct SystemFile::Rep {
  explicit Rep(HANDLE h) : handle(h) {}
  HANDLE handle;
  bool exclusive = false;  // holds the writer's signals; registered
  FileIdentity id;
  std::vector<LockRange> locked;
  // The mapping Update stores through, tried at the first Update of an
  // exclusive file. A section cannot reach past the end of the file
  // without making the file longer, so the view covers only bytes the
  // file held when it was made; `size` is the file's size as this writer
  // knows it.
  enum { kUntried, kMapped, kRefused } map_state = kUntried;
  HANDLE section = nullptr;
  char* view = nullptr;
  uint64_t view_length = 0;
  uint64_t size = 0;

  // Whether `end` bytes from the start can be stored through the view,
  // mapping (again) as needed.
  bool MappedTo(uint64_t end);
  void Unmap();
};

namespace {

// Views grow by doubling from here, so that an index growing a page at a
// time is mapped again only now and then.
constexpr uint64_t kFirstViewLength = 64 * 1024;

// Whether stores into a view of the file can never need space the volume
// lacks: a local NTFS file whose every cluster is allocated when it is
// written (neither sparse nor compressed). ReFS, FAT and network volumes
// write through the handle.
bool OverwritesInPlace(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  if ((info.dwFileAttributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED)) != 0) {
    return false;
  }
  FILE_REMOTE_PROTOCOL_INFO remote;
  if (::GetFileInformationByHandleEx(handle, FileRemoteProtocolInfo, &remote, sizeof remote)) {
    return false;
  }
  wchar_t system_name[MAX_PATH + 1] = {};
  if (!::GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, system_name,
                                       MAX_PATH + 1)) {
    return false;
  }
  return ::lstrcmpiW(system_name, L"NTFS") == 0;
}

}  // namespace

void SystemFile::Rep::Unmap() {
  if (view != nullptr) ::UnmapViewOfFile(view);
  if (section != nullptr) ::CloseHandle(section);
  view = nullptr;
  section = nullptr;
  view_length = 0;
}

bool SystemFile::Rep::MappedTo(uint64_t end) {
  if (map_state == kRefused) return false;
  if (map_state == kUntried) {
    LARGE_INTEGER value;
    if (!OverwritesInPlace(handle) || !::GetFileSizeEx(handle, &value)) {
      map_state = kRefused;
      return false;
    }
    size = static_cast<uint64_t>(value.QuadPart);
    map_state = kMapped;
  }
  if (end > size) return false;
  if (end <= view_length) return true;
  uint64_t length = view_length != 0 ? view_length : kFirstViewLength;
  while (length < end) length *= 2;
  if (length > size) length = size;
  Unmap();
  // A maximum size of 0 makes the section as long as the file.
  section = ::CreateFileMappingW(handle, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (section != nullptr && length <= SIZE_MAX) {
    view = static_cast<char*>(
        ::MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(length)));
  }
  if (view == nullptr) {
    Unmap();
    map_state = kRefused;
    return false;
  }
  view_length = length;
  return true;
}

SystemFile::SystemFile(Rep* rep) : rep_(rep) {}

SystemFile::~SystemFile() {
  rep_->Unmap();
  // Unlocked before closing: the system frees the locks of a closed handle
  // only in its own time.
  for (const LockRange& range : rep_->locked) LockRangeOf(rep_->handle, range, false);
  ::CloseHandle(rep_->handle);
  if (rep_->exclusive) ReleaseWriter(rep_->id);
  delete rep_;
}

Status SystemFile::OpenExclusive(const char* path, Making making, const LockRange* ranges,
                                 size_t count, File** out) {
  *out = nullptr;
  // The wait is on the seam's clock (env.h), which tests may drive.
  Env* env = Env::Current();
  const uint64_t deadline = env->MonotonicMilliseconds() + ExclusiveWaitMilliseconds();
  for (;;) {
    // Others may still read, as packaging copies open tables; no one else
    // may write.
    bool made = false;
    DWORD error = 0;
    HANDLE handle =
        OpenPlain(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, making, &made, &error);
    std::unique_ptr<Rep> rep;
    if (handle == INVALID_HANDLE_VALUE) {
      if (error != ERROR_SHARING_VIOLATION) return Status::FromCode(error);
      if (HeldHere(path)) return Status::FromCode(system_error::kSharingViolation);
    } else {
      rep.reset(new Rep(handle));
      BY_HANDLE_FILE_INFORMATION info;
      if (!::GetFileInformationByHandle(handle, &info)) {
        error = ::GetLastError();
        ::CloseHandle(handle);
        return Status::FromCode(error);
      }
      rep->id = IdentityOf(info);
      if (!ClaimWriter(rep->id)) {
        ::CloseHandle(handle);
        return Status::FromCode(system_error::kSharingViolation);
      }
      rep->exclusive = true;
      for (size_t i = 0; i < count && error == 0; ++i) {
        if (ranges[i].covers_data) continue;
        if (LockRangeOf(handle, ranges[i], true)) {
          rep->locked.push_back(ranges[i]);
        } else {
          error = ::GetLastError();
        }
      }
      if (error == 0) {
        *out = new SystemFile(rep.release());
        return Status();
      }
      delete new SystemFile(rep.release());  // lets go of what it took
      if (error != ERROR_LOCK_VIOLATION) return Status::FromCode(error);
      // Whoever holds a file made here a moment ago came after us; the
      // name is not ours to try again.
      if (made && making == File::kMakeNew) {
        return Status::FromCode(system_error::kSharingViolation);
      }
    }
    if (env->MonotonicMilliseconds() >= deadline) {
      return Status::FromCode(system_error::kSharingViolation);
    }
    env->SleepMilliseconds(10);
  }
}

Status SystemFile::TestExclusive(const char* path, const LockRange* ranges, size_t count,
                                 bool* held) {
  (void)ranges;
  (void)count;
  *held = false;
  // A writer's handle denies write sharing: an open asking to write is
  // refused while it is there, and changes nothing when it is not.
  HANDLE handle =
      ::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return Status();
  }
  DWORD error = ::GetLastError();
  if (error == ERROR_SHARING_VIOLATION) {
    *held = true;
    return Status();
  }
  // A file this process may not write (read-only, say) is taken by no
  // writer that the share mode would show.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_ACCESS_DENIED) {
    return Status();
  }
  return Status::FromCode(error);
}

Status SystemFile::Open(const char* path, Mode mode, File** out) {
  *out = nullptr;
  DWORD access = GENERIC_READ;
  if (mode != kReadOnly) access |= GENERIC_WRITE;
  // Others may read and write too: a table copied while it is open must
  // still be readable, and packaging copies open tables. A reader shares
  // deletion as well, so that a receiver with the catalog open does not
  // stop its replacement: the rename moves the old file aside under the
  // reader, whose handle keeps reading it whole, as on posix.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (mode == kReadOnly) share |= FILE_SHARE_DELETE;
  bool made = false;
  DWORD error = 0;
  HANDLE handle = OpenPlain(path, access, share, mode == kCreateTruncate ? kOpenOrMake : kOpenOnly,
                            &made, &error);
  if (handle == INVALID_HANDLE_VALUE) return Status::FromCode(error);
  // Emptied only once it is known to be a plain file (the handle is at
  // offset 0).
  if (mode == kCreateTruncate && !made && !::SetEndOfFile(handle)) {
    error = ::GetLastError();
    ::CloseHandle(handle);
    return Status::FromCode(error);
  }
  *out = new SystemFile(new Rep(handle));
  return Status();
}

Status SystemFile::Read(uint64_t offset, void* buf, size_t n, size_t* got) {
  size_t done = 0;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD read = 0;
    if (!::ReadFile(rep_->handle, p + done, ChunkOf(n - done), &read, &at)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      *got = done;
      return Status::FromCode(error);
    }
    if (read == 0) break;
    done += read;
  }
  *got = done;
  return Status();
}

Status SystemFile::Write(uint64_t offset, const void* buf, size_t n) {
  size_t done = 0;
  const char* p = static_cast<const char*>(buf);
  while (done < n) {
    OVERLAPPED at = At(offset + done);
    DWORD written = 0;
    if (!::WriteFile(rep_->handle, p + done, ChunkOf(n - done), &written, &at)) {
      return LastError();
    }
    done += written;
  }
  if (rep_->map_state == Rep::kMapped && offset + n > rep_->size) rep_->size = offset + n;
  return Status();
}

char* SystemFile::MappedAt(uint64_t offset, size_t n) {
  const uint64_t end = offset + n;
  // Nearly every store of a writer lands in bytes viewed already; only a
  // view of an exclusive file has a length.
  if (end <= rep_->view_length && end <= rep_->size) return rep_->view + offset;
  return rep_->exclusive && rep_->MappedTo(end) ? rep_->view + offset : nullptr;
}

Status SystemFile::Size(uint64_t* size) {
  LARGE_INTEGER value;
  if (!::GetFileSizeEx(rep_->handle, &value)) return LastError();
  *size = static_cast<uint64_t>(value.QuadPart);
  return Status();
}

Status SystemFile::Truncate(uint64_t size) {
  // A file with a view cannot be made shorter; the next Update maps what
  // the file holds then.
  rep_->Unmap();
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(size);
  if (!::SetFilePointerEx(rep_->handle, where, nullptr, FILE_BEGIN)) return LastError();
  if (!::SetEndOfFile(rep_->handle)) return LastError();
  if (rep_->map_state == Rep::kMapped) rep_->size = size;
  return Status();
}

Status SystemFile::Sync() {
  // Flushing the handle leaves pages changed through a view to the
  // system's own time.
  if (rep_->view != nullptr && !::FlushViewOfFile(rep_->view, 0)) return LastError();
  if (!::FlushFileBuffers(rep_->handle)) return LastError();
  return Status();
}

}  // namespace orvanel
