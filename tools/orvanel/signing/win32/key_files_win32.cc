/*
 * Reads, creates and replaces signing's files on Windows through Win32 handles. Size and
 * attributes are asked of the open handle, so they belong to the file whose bytes are then read. A
 * secret file is created with its owner-only descriptor already attached, not narrowed afterwards.
 * Most failures are worded from the thread's last error, which has to be read before another call
 * replaces it.
 */
#include <windows.h>
// The headers below take their types from windows.h, so it comes first.
#include <aclapi.h>
#include <fcntl.h>
#include <io.h>

#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/paths.h"
#include "signing/key_files.h"

namespace orvanel_cli {

namespace {

// Takes the code first, as FormatMessageA may change it. System texts usually end in a full stop
// and a line break, which are cut so that the words fit inside a message; a code without a text
// gives "error" and its number.
std::string LastError() {
  const DWORD code = GetLastError();
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.')) {
    --length;
  }
  return length > 0 ? std::string(text, length) : "error " + std::to_string(code);
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A security descriptor whose DACL grants the process's user full access
// and nobody else any, inheriting nothing from the directory.
class OwnerOnly {
 public:
  // The parts point at each other: attributes_ at descriptor_, and that at the SID in user_ and
  // the ACL in acl_. The object must stay where it was built, its buffers unchanged, until the
  // file has been created.
  OwnerOnly() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) Fail();
    Handle token(raw);
    DWORD size = 0;
    // Asked with no buffer, this call fails but gives the size needed; a size still 0 means it
    // failed for another reason.
    GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    user_.resize(size);
    if (size == 0 || !GetTokenInformation(token.get(), TokenUser, user_.data(), size, &size))
      Fail();
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    // Room for one entry. ACCESS_ALLOWED_ACE already counts the SID's first four bytes, so a
    // 28-byte SID gets 8 + 12 + 28 = 48 bytes where 44 would do.
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    ACL* acl = reinterpret_cast<ACL*>(acl_.data());
    if (!InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor_, sid, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      Fail();
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
  }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  [[noreturn]] static void Fail() { Failed("cannot make an owner-only ACL: " + LastError()); }

  std::vector<unsigned char> user_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_;
  SECURITY_ATTRIBUTES attributes_;
};

}  // namespace

std::string ReadSmallFile(const fs::path& path, SmallFile kind, size_t limit,
                          std::string* not_private) {
  if (not_private != nullptr) not_private->clear();
  const std::string name = PathText(path);
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  // Opens a link itself and not its target, so the attributes read below show the reparse point
  // and it is refused. For the other kinds the open follows a symbolic link, and the attributes
  // are the target's.
  if (kind == SmallFile::kSignature || kind == SmallFile::kRecord) {
    flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  }
  Handle file(CreateFileW(path.wstring().c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, flags, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      BadInput(name + ": no such file");
    }
    SetLastError(code);
    Failed(name + ": " + LastError());
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) Failed(name + ": " + LastError());
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    Failed(name + (kind == SmallFile::kSignature ? ": a signature file that is a link is refused"
                                                 : ": a link is refused"));
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Failed(name + ": not a regular file");
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and low 0
  // give 4294967296. The limit is applied before anything of that size is allocated.
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > limit) {
    Failed(name + ": too large (" + std::to_string(size) + " bytes) for what it should hold");
  }
  std::string content(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < content.size()) {
    DWORD n = 0;
    if (!ReadFile(file.get(), &content[done], static_cast<DWORD>(content.size() - done), &n,
                  nullptr) ||
        n == 0) {
      Failed(name + ": cannot read: " + LastError());
    }
    done += n;
  }
  return content;
}

void WriteNewFile(const fs::path& path, const std::string& content, bool secret) {
  const std::string name = PathText(path);
  std::unique_ptr<OwnerOnly> owner_only;
  if (secret) owner_only = std::make_unique<OwnerOnly>();
  bool ok = false;
  std::string reason;
  {
    // Share mode 0 keeps others from opening the file while it is written, and CREATE_NEW refuses
    // a name already taken. The inner scope closes this handle before DeleteFileW below, which
    // would otherwise meet a sharing violation.
    Handle file(CreateFileW(path.wstring().c_str(), GENERIC_WRITE, 0,
                            owner_only ? owner_only->attributes() : nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) Failed(name + " exists; --force replaces it");
      Failed("cannot make " + name + ": " + LastError());
    }
    DWORD n = 0;
    ok = content.empty() ||
         (WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &n, nullptr) &&
          n == content.size());
    ok = ok && FlushFileBuffers(file.get());
    if (!ok) reason = LastError();
  }
  if (!ok) {
    DeleteFileW(path.wstring().c_str());
    Failed("cannot write " + name + ": " + reason);
  }
}

std::FILE* PrivateTemporaryFile() {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"orv", 0, name) == 0) {
    Failed("cannot make a temporary file: " + LastError());
  }
  // GetTempFileName made the file; it is opened again unshared and goes
  // when closed.
  HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const std::string reason = LastError();
    DeleteFileW(name);
    Failed("cannot make a temporary file: " + reason);
  }
  // On success the descriptor owns the handle, and _fdopen passes that on to the stream. A failure
  // therefore closes just one of them, the descriptor if there is one or else the handle, and the
  // close deletes the file.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
  std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "w+b");
  if (f == nullptr) {
    if (fd >= 0) {
      _close(fd);
    } else {
      CloseHandle(h);
    }
    Failed("cannot make a temporary file");
  }
  return f;
}

void RenameOver(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy.
  if (!MoveFileExW(from.wstring().c_str(), to.wstring().c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    Failed("cannot rename " + PathText(from) + " to " + PathText(to) + ": " + LastError());
  }
}

}  // namespace orvanel_cli
