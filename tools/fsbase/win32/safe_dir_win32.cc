/*
 * Implements directory handles, fresh files and their inspection on Windows. A Dir keeps an open
 * handle and a path: the handle shares no deletion, which pins the directory, and the entries are
 * then reached by joining their names to the path. Share modes also carry ownership: CreateNewFile
 * opens without sharing deletion, and InUse detects that by asking for the right to delete. Win32
 * errors pass through SetErrno, so callers see errno values. The define must come before stdlib.h
 * is included, or rand_s is not declared.
 */
#define _CRT_RAND_S  // rand_s, the system's random source

#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <windows.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fsbase/safe_dir.h"
#include "fsbase/system.h"
#include "fsbase/win32/wide_text.h"

namespace orvanel::fsbase {

namespace {

// The wide path of name in dir.
class WideIn {
 public:
  WideIn(const char* dir, const char* name) {
    char* joined = JoinPath(dir, name, std::strlen(name));
    // Both failures, no memory and a name that does not convert, leave w_ null; callers test get()
    // before any system call.
    if (joined != nullptr) w_ = WideFromUtf8(joined);
    std::free(joined);
    if (w_ == nullptr) errno = ENOENT;
  }
  ~WideIn() { std::free(w_); }
  WideIn(const WideIn&) = delete;
  WideIn& operator=(const WideIn&) = delete;
  const wchar_t* get() const { return w_; }

 private:
  wchar_t* w_ = nullptr;
};

// Several system errors fold into one errno: a file held by another program gives EACCES just as a
// denied one does. Code that must tell them apart, as InUse does, reads GetLastError instead.
void SetErrno(DWORD why) {
  switch (why) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      errno = EACCES;
      break;
    case ERROR_DIRECTORY:
      errno = ENOTDIR;
      break;
    default:
      errno = EIO;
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
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS. Without follow, a link or
  // junction is opened itself, so that OpenBelow can recognise and refuse it.
  return CreateFileW(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

}  // namespace

unsigned long ProcessNumber() { return GetCurrentProcessId(); }

int64_t ProcessOwner() { return -1; }

bool CloseNative(intptr_t handle) { return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0; }

bool DuplicateNative(intptr_t handle, intptr_t* copy) {
  HANDLE h = nullptr;
  // The copy is a separate handle on the same open file: closing either leaves the other usable,
  // and the two share one file position.
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle), GetCurrentProcess(),
                       &h, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    SetErrno(GetLastError());
    return false;
  }
  *copy = reinterpret_cast<intptr_t>(h);
  return true;
}

bool OpenFilesKeepTheirNames() { return true; }

bool CreateNewFile(const Dir& dir, const char* name, intptr_t* handle) {
  WideIn w(dir.path(), name);
  if (w.get() == nullptr) return false;
  // Sharing no deletion holds the file as this process's own (Dir::InUse).
  HANDLE h = CreateFileW(w.get(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // CREATE_NEW never opens an existing file; a taken name fails with ERROR_FILE_EXISTS, which
  // SetErrno turns into EEXIST.
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return false;
  }
  *handle = reinterpret_cast<intptr_t>(h);
  return true;
}

bool FreshFile::Write(const unsigned char* data, size_t n) {
  while (n > 0) {
    // WriteFile counts in 32 bits, so a larger size_t is cut into pieces: 2.5 GiB goes out as 1
    // GiB, 1 GiB and 0.5 GiB.
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), data, chunk, &done, nullptr)) {
      SetErrno(GetLastError());
      return false;
    }
    // Advances by what was written, not by what was asked, so a short write continues where it
    // stopped.
    data += done;
    n -= done;
  }
  return true;
}

bool FreshFile::Sync() { return FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0; }

bool FreshFile::SetModificationTime(int64_t unix_seconds) {
  // 100 ns intervals since 1601.
  const uint64_t t = (static_cast<uint64_t>(unix_seconds) + 11644473600ull) * 10000000ull;
  FILETIME ft;
  // Unix second 0 is 116444736000000000 here, and each second adds 10000000. The null argument
  // below leaves the creation time alone; access and write times are both set.
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return SetFileTime(reinterpret_cast<HANDLE>(handle_), nullptr, &ft, &ft) != 0;
}

bool FreshFile::MakeExecutable() { return true; }

// The stream gets a duplicate handle, so closing it leaves handle_ open for Sync and the calls
// after it. Once _open_osfhandle succeeds the descriptor owns the duplicate, and from there
// _close, not CloseHandle, releases it.
std::FILE* FreshFile::OpenStream() {
  intptr_t h = -1;
  if (!DuplicateNative(handle_, &h)) return nullptr;
  const int fd = _open_osfhandle(h, _O_BINARY);
  if (fd == -1) {
    CloseHandle(reinterpret_cast<HANDLE>(h));
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "wb");
  if (f == nullptr) _close(fd);
  return f;
}

bool Dir::OpenNamed(const char* path) {
  Close();
  wchar_t* w = WideFromUtf8(path);
  if (w == nullptr) {
    errno = ENOENT;
    return false;
  }
  // A path named by the caller may lead through a link; only the steps below an open directory, in
  // OpenBelow, refuse one.
  HANDLE h = OpenDirectoryHandle(w, true);
  std::free(w);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(h);
  path_ = DirPath(path);
  return true;
}

// Opens one entry of parent as a directory, first making it when make is set. The entry is judged
// through the handle just opened, not by a second look at the path, so what was checked is what is
// kept. On failure this Dir stays closed.
bool Dir::OpenBelow(const Dir& parent, const char* name, size_t n, bool make, bool* made) {
  Close();
  if (made != nullptr) *made = false;
  char* joined = JoinPath(parent.path(), name, n);
  wchar_t* w = joined != nullptr ? WideFromUtf8(joined) : nullptr;
  bool ok = false;
  if (w != nullptr) {
    // A failed creation is not an error yet: the directory may exist already, and the open below
    // decides. *made becomes true only when this call created it.
    if (make && CreateDirectoryW(w, nullptr) && made != nullptr) *made = true;
    HANDLE h = OpenDirectoryHandle(w, false);
    BY_HANDLE_FILE_INFORMATION info;
    if (h == INVALID_HANDLE_VALUE) {
      SetErrno(GetLastError());
    } else if (!GetFileInformationByHandle(h, &info)) {
      SetErrno(GetLastError());
      CloseHandle(h);
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      // Tested before the directory attribute, because a junction carries both and would otherwise
      // pass as a directory.
      errno = ELOOP;
      CloseHandle(h);
    } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = ENOTDIR;
      CloseHandle(h);
    } else {
      handle_ = reinterpret_cast<intptr_t>(h);
      path_ = joined;
      // path_ owns the string now; clearing joined keeps the free below from releasing it.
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

// Looks at the entry itself, not at a link's target. The link test comes first, since a junction
// also has the directory attribute. Any failure to read the attributes counts as kMissing.
EntryKind Dir::KindOf(const char* name) const {
  WideIn w(path(), name);
  if (w.get() == nullptr) return EntryKind::kMissing;
  const DWORD a = GetFileAttributesW(w.get());
  if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kMissing;
  if (a & FILE_ATTRIBUTE_REPARSE_POINT) return EntryKind::kLink;
  if (a & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (a & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool Dir::RenameFrom(const Dir& source, const char* from, const char* to) const {
  WideIn f(source.path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  // An existing file under the new name is replaced, not reported as EEXIST.
  return Succeeded(MoveFileExW(f.get(), t.get(), MOVEFILE_REPLACE_EXISTING));
}

bool Dir::Link(const char* from, const char* to) const {
  WideIn f(path(), from), t(path(), to);
  if (f.get() == nullptr || t.get() == nullptr) return false;
  // CreateHardLinkW takes the new name first, the reverse of this method's order. It does not
  // replace: an existing name fails with EEXIST.
  return Succeeded(CreateHardLinkW(t.get(), f.get(), nullptr));
}

bool Dir::Remove(const char* name) const {
  WideIn w(path(), name);
  return w.get() != nullptr && Succeeded(DeleteFileW(w.get()));
}

bool Dir::RemoveSubdirectory(const char* name) const {
  WideIn w(path(), name);
  // Only an empty directory is removed; one with entries fails and stays.
  return w.get() != nullptr && Succeeded(RemoveDirectoryW(w.get()));
}

bool RandomLetters(char out[9]) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 8; ++i) {
    unsigned int r = 0;
    if (rand_s(&r) != 0) return false;
    // A draw of 37 gives index 1, 'b'. As 2^32 leaves 4 over when divided by 36, 'a' to 'd' are
    // each favoured by one draw in 2^32, which is negligible. Eight letters give about 2.8 million
    // million names.
    out[i] = kLetters[r % 36];
  }
  out[8] = '\0';
  return true;
}

namespace {

// A handle on name in dir that neither follows a reparse point nor stops
// anybody else, for asking what the name is.
HANDLE OpenToInspect(const char* dir, const char* name, DWORD access) {
  WideIn w(dir, name);
  if (w.get() == nullptr) return INVALID_HANDLE_VALUE;
  // Sharing everything lets this open succeed beside a writer, provided the other handle's share
  // mode allows the access asked for: a file from CreateNewFile can be read here, but not opened
  // with DELETE.
  HANDLE h = CreateFileW(w.get(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) SetErrno(GetLastError());
  return h;
}

// Reads all facts from one open handle, so they describe the same file even if its name is moved
// meanwhile.
bool FactsOf(HANDLE h, EntryFacts* facts) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    SetErrno(GetLastError());
    return false;
  }
  const DWORD a = info.dwFileAttributes;
  facts->kind = (a & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::kLink
                : (a & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::kDirectory
                : GetFileType(h) == FILE_TYPE_DISK ? EntryKind::kFile
                                                   : EntryKind::kOther;
  // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
  facts->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  facts->links = info.nNumberOfLinks;
  // The same value ProcessOwner returns, so comparing an owner with the process finds them equal.
  facts->owner = -1;
  // Volume number and file index together identify the file: two hard links to it give the same
  // pair.
  facts->device = info.dwVolumeSerialNumber;
  facts->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

}  // namespace

bool Dir::Inspect(const char* name, EntryFacts* facts) const {
  *facts = EntryFacts();
  // Asking for attributes only is not subject to share modes, so this works even on a file opened
  // without any sharing.
  HANDLE h = OpenToInspect(path(), name, FILE_READ_ATTRIBUTES);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool ok = FactsOf(h, facts);
  CloseHandle(h);
  // A failed call leaves default facts, never half-filled ones.
  if (!ok) *facts = EntryFacts();
  return ok;
}

bool Dir::InspectSelf(EntryFacts* facts) const {
  *facts = EntryFacts();
  return FactsOf(reinterpret_cast<HANDLE>(handle_), facts);
}

bool Dir::Checksum(const char* name, uint64_t* size, uint32_t* crc) const {
  HANDLE h = OpenToInspect(path(), name, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return false;
  EntryFacts facts;
  // Checked on the handle that is then read, so a link or directory is refused before any byte is
  // summed.
  bool ok = FactsOf(h, &facts) && facts.kind == EntryKind::kFile;
  unsigned char* buffer = ok ? static_cast<unsigned char*>(std::malloc(kReadChunk)) : nullptr;
  uLong sum = crc32(0L, Z_NULL, 0);
  *size = 0;
  while (ok && buffer != nullptr) {
    DWORD got = 0;
    if (!ReadFile(h, buffer, kReadChunk, &got, nullptr)) {
      SetErrno(GetLastError());
      ok = false;
    }
    // A successful read of 0 bytes is the end of the file; a failed read ends here too, with ok
    // already false.
    if (got == 0) break;
    sum = crc32(sum, buffer, got);
    *size += got;
  }
  std::free(buffer);
  CloseHandle(h);
  *crc = static_cast<uint32_t>(sum);
  // Without a buffer the loop never ran, so the zero size and starting CRC must not pass as a
  // result.
  return ok && buffer != nullptr;
}

// Reads a regular file of at most limit bytes in one piece. On success the caller owns *data and
// releases it with free; on failure, *data stays null and *n 0.
bool Dir::ReadWhole(const char* name, size_t limit, char** data, size_t* n) const {
  *data = nullptr;
  *n = 0;
  HANDLE h = OpenToInspect(path(), name, GENERIC_READ);
  if (h == INVALID_HANDLE_VALUE) return false;
  EntryFacts facts;
  bool ok = FactsOf(h, &facts) && facts.kind == EntryKind::kFile && facts.size <= limit;
  // One byte more than the size holds the closing NUL, which *n does not count: a 5-byte file
  // takes 6 bytes and reports 5. An empty file still gets a buffer.
  char* p = ok ? static_cast<char*>(std::malloc(facts.size + 1)) : nullptr;
  DWORD got = 0;
  ok = p != nullptr &&
       (facts.size == 0 ||
        (ReadFile(h, p, static_cast<DWORD>(facts.size), &got, nullptr) && got == facts.size));
  CloseHandle(h);
  if (!ok) {
    std::free(p);
    return false;
  }
  p[facts.size] = '\0';
  *data = p;
  *n = static_cast<size_t>(facts.size);
  return true;
}

bool Dir::InUse(const char* name) const {
  // Whoever holds a name as its own shares no deletion: asking for the
  // right to delete finds it.
  SetLastError(ERROR_SUCCESS);
  HANDLE h = OpenToInspect(path(), name, DELETE);
  if (h != INVALID_HANDLE_VALUE) {
    // Opening with DELETE removes nothing; closing leaves the file as it was.
    CloseHandle(h);
    return false;
  }
  // Only a sharing conflict means in use; a missing name or a denied open gives false. A table
  // held through OpenToClaim shares deletion, so it is not found here.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

bool Dir::HoldAsOwn() {
  // The handle shares no deletion already (OpenDirectoryHandle).
  return true;
}

bool Dir::List(void (*each)(void*, const char*), void* context) const {
  WideIn w(path(), "*");
  if (w.get() == nullptr) return false;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(w.get(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    SetErrno(GetLastError());
    // No match at all is an empty listing, which succeeds without calling each.
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    char name[1024];
    // cFileName holds at most 260 UTF-16 units, at most 780 bytes in UTF-8, so 1024 is enough.
    if (!Utf8FromWide(found.cFileName, name, sizeof name)) continue;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The name lives in a buffer that the next round overwrites; a receiver that keeps it must
    // copy it.
    each(context, name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

bool MakeOwnDirectory(const Dir& parent, const char* name) {
  WideIn w(parent.path(), name);
  if (w.get() == nullptr) return false;
  // An existing entry of any kind fails with EEXIST, so true means that this call made the
  // directory.
  if (CreateDirectoryW(w.get(), nullptr)) return true;
  SetErrno(GetLastError());
  return false;
}

bool Dir::Enter() const {
  // The handle keeps the directory from being renamed away while it is
  // open, so its path still leads to it.
  wchar_t* w = WideFromUtf8(path());
  // The current directory belongs to the whole process, so relative paths in every thread change
  // with it.
  const bool ok = w != nullptr && SetCurrentDirectoryW(w);
  if (!ok) SetErrno(GetLastError());
  std::free(w);
  return ok;
}

bool Dir::Sync() const { return true; }

}  // namespace orvanel::fsbase
