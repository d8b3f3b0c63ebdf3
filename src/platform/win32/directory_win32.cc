/*
 * Copies, renames, lists and compares files and directories through the Win32 calls, and resolves
 * paths as text. Both copy functions run through Copy, which settles what its two ends are before
 * it changes a byte of the target. Two names mean one file when their open handles show the same
 * identity, whatever the names look like. A failure is reported as the system's last error, which
 * has to be fetched before another system call, a CloseHandle included, can replace it.
 */
#include <windows.h>

#include <vector>

#include "platform/directory.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

// Owns one handle from CreateFileA, which reports failure as INVALID_HANDLE_VALUE and not as null.
// It cannot be copied, since two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now, so that a failed close is seen.
  bool Close() {
    BOOL closed = ::CloseHandle(handle_);
    // Marked even when the close failed, so that the destructor does not close it a second time.
    handle_ = INVALID_HANDLE_VALUE;
    return closed != FALSE;
  }

 private:
  HANDLE handle_;
};

// A file index is unique only within its volume, so the serial number has to match as well.
bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Copies from where both file pointers stand, in pieces of 64 KiB, until a read brings nothing:
// 150000 bytes go as 65536, 65536 and 18928, and then a read of 0 ends it.
unsigned long CopyContent(HANDLE from, HANDLE to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      return ::GetLastError();
    }
    if (got == 0) return 0;
    DWORD done = 0;
    while (done < got) {
      DWORD put = 0;
      if (!::WriteFile(to, buffer.data() + done, got - done, &put, nullptr))
        return ::GetLastError();
      done += put;
    }
  }
}

// Tests from left to right, so a short path is never read past its final null. "C:x" and "\x" are
// not absolute: they still depend on the current directory or drive.
bool IsAbsolute(const char* path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (separator(path[0]) && separator(path[1])) return true;  // \\server\share
  return path[0] != '\0' && path[1] == ':' && separator(path[2]);
}

}  // namespace

namespace {

unsigned long Copy(const char* from, const char* to, bool new_name) {
  // The source is shared for reading, writing and deleting: the catalog's
  // tables are copied while the table store holds them open for writing.
  Handle source(::CreateFileA(from, GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!source.valid()) return ::GetLastError();
  if (::GetFileType(source.get()) != FILE_TYPE_DISK) return system_error::kNotPlainFile;
  // Not truncated on opening: the target may turn out to be the source.
  // Never written through a reparse point at its name (a link, a
  // junction), nor into a device.
  Handle target(::CreateFileA(to, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              new_name ? CREATE_NEW : OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!target.valid()) {
    const unsigned long why = ::GetLastError();
    // CREATE_NEW reports a taken name as ERROR_FILE_EXISTS; callers get the same code for it as
    // from OpenPlain in file_win32.cc.
    return why == ERROR_FILE_EXISTS ? ERROR_ALREADY_EXISTS : why;
  }
  BY_HANDLE_FILE_INFORMATION plain;
  // The target was opened as the link itself, so a link shows its own attribute here, before
  // anything is emptied.
  if (::GetFileType(target.get()) != FILE_TYPE_DISK ||
      (::GetFileInformationByHandle(target.get(), &plain) &&
       (plain.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
    return system_error::kNotPlainFile;
  }
  BY_HANDLE_FILE_INFORMATION source_info;
  BY_HANDLE_FILE_INFORMATION target_info;
  // The share modes let one file be opened as both ends, for instance through a hard link or
  // another spelling. Emptying the target would then destroy the source.
  if (::GetFileInformationByHandle(source.get(), &source_info) &&
      ::GetFileInformationByHandle(target.get(), &target_info) &&
      SameIdentity(source_info, target_info)) {
    return ERROR_SHARING_VIOLATION;
  }
  unsigned long code = 0;
  if (!::SetEndOfFile(target.get())) code = ::GetLastError();  // at offset 0: empties it
  if (code == 0) code = CopyContent(source.get(), target.get());
  // Closes in every case, but keeps the first error if there already is one. The delete below
  // needs the handle gone, because it does not share deletion.
  if (!target.Close() && code == 0) code = ::GetLastError();
  // This also takes a target that existed before the call: its old content was given up at
  // SetEndOfFile.
  if (code != 0) ::DeleteFileA(to);
  return code;
}

}  // namespace

unsigned long CopyWholeFile(const char* from, const char* to) { return Copy(from, to, false); }

unsigned long CopyToNewFile(const char* from, const char* to) { return Copy(from, to, true); }

unsigned long RenameFile(const char* from, const char* to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  // Write-through holds the return back until the move has reached the disk.
  if (::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  return ::GetLastError();
}

// Shares reading and writing, so ordinary openers do not matter, but a writer from OpenExclusive,
// which denies write sharing, makes it false. Backup semantics let a directory be opened too.
bool CanOpenForReadWrite(const char* path) {
  Handle handle(::CreateFileA(path, GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return handle.valid();
}

unsigned long MakeDir(const char* path) {
  if (::CreateDirectoryA(path, nullptr)) return 0;
  return ::GetLastError();
}

unsigned long RemoveEmptyDir(const char* path) {
  if (::RemoveDirectoryA(path)) return 0;
  return ::GetLastError();
}

// Entries come in the system's order, unsorted. If the search breaks off midway, those found so
// far stay in *entries beside the error.
unsigned long ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::string pattern = std::string(path) + "\\*.*";
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A directory without even "." and ".." (a drive's root) has nothing.
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  }
  DWORD error = 0;
  do {
    std::string name = found.cFileName;
    // In a do loop, continue goes to the condition, so the search still moves on.
    if (name == "." || name == "..") continue;
    bool is_directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entries->push_back(DirectoryEntry{name, is_directory});
  } while (::FindNextFileA(search, &found));
  // The loop ends only when FindNextFileA fails, so ERROR_NO_MORE_FILES is the normal end. Read
  // before FindClose, which may set an error of its own.
  error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

unsigned long ChangeCurrentDirectory(const char* path) {
  if (::SetCurrentDirectoryA(path)) return 0;
  return ::GetLastError();
}

unsigned long CurrentDirectory(std::string* out) {
  DWORD needed = ::GetCurrentDirectoryA(0, nullptr);
  if (needed == 0) return ::GetLastError();
  std::vector<char> buffer(needed);
  DWORD got = ::GetCurrentDirectoryA(needed, buffer.data());
  // `needed` counts the final null and `got` does not: "C:\db" needs 6 and gives 5. A `got` that
  // reaches `needed` means the directory changed to a longer one between the two calls.
  if (got == 0 || got >= needed) return got == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
  out->assign(buffer.data(), got);
  return 0;
}

// A path that is already absolute is returned untouched, with any ".." or "/" in it;
// ComparablePath is the one that settles those.
unsigned long AbsolutePath(const char* path, std::string* out) {
  if (IsAbsolute(path)) {
    *out = path;
    return 0;
  }
  DWORD needed = ::GetFullPathNameA(path, 0, nullptr, nullptr);
  if (needed == 0) return ::GetLastError();
  std::vector<char> buffer(needed);
  DWORD got = ::GetFullPathNameA(path, needed, buffer.data(), nullptr);
  if (got == 0 || got >= needed) return got == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
  out->assign(buffer.data(), got);
  return 0;
}

unsigned long SameFile(const char* a, const char* b, bool* same) {
  *same = false;
  BY_HANDLE_FILE_INFORMATION info[2];
  const char* paths[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    // No access asked for: only the identity is read, which no sharing mode
    // of another opener can refuse.
    Handle handle(::CreateFileA(paths[i], 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid()) {
      DWORD error = ::GetLastError();
      // A name with no file behind it is the same as nothing: success, with *same left false.
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
    }
    if (!::GetFileInformationByHandle(handle.get(), &info[i])) return ::GetLastError();
  }
  *same = SameIdentity(info[0], info[1]);
  return 0;
}

// Makes a key for comparing, not for showing: a resolved "c:\data\t\" becomes "C:\DATA\T". Only
// the letters a to z are raised, so names that differ in the case of other letters stay different.
unsigned long ComparablePath(const char* path, std::string* out) {
  // The system's own resolution of the full path: ".", ".." and "/" are
  // settled as text, as this must be.
  DWORD needed = ::GetFullPathNameA(path, 0, nullptr, nullptr);
  if (needed == 0) return ::GetLastError();
  std::vector<char> buffer(needed);
  DWORD got = ::GetFullPathNameA(path, needed, buffer.data(), nullptr);
  if (got == 0 || got >= needed) return got == 0 ? ::GetLastError() : ERROR_INSUFFICIENT_BUFFER;
  std::string comparable;
  for (DWORD i = 0; i < got; ++i) {
    char c = buffer[i] == '/' ? '\\' : buffer[i];
    // Repeated separators are one, except the two that begin a UNC path.
    if (c == '\\' && !comparable.empty() && comparable.back() == '\\' && comparable.size() > 1) {
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    comparable += c;
  }
  // A final separator goes, except the one of a drive's root ("C:\").
  if (comparable.size() > 3 && comparable.back() == '\\') comparable.pop_back();
  *out = comparable;
  return 0;
}

std::string ShownPath(const std::string& path) { return path; }

bool PathsHaveDrives() { return true; }

// Flushes nothing and reports success; RenameFile asks for write-through itself.
unsigned long SyncDirectory(const char*) { return 0; }

}  // namespace orvanel
