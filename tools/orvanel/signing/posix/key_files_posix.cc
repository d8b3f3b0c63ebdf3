/*
 * Handles signing's files on POSIX systems through open descriptors, so type, owner, mode and size
 * are checked on the very file whose bytes are then read. A write makes a file that must not exist
 * yet and removes it again when it cannot be finished. Replacing an existing file is left to a
 * separate rename.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/failure.h"
#include "base/paths.h"
#include "signing/key_files.h"

namespace orvanel_cli {

namespace {

std::string Errno() { return strerror(errno); }

// Owns one descriptor and closes it on leaving the scope. Not copyable, since a second owner would
// close the number again, perhaps after it was reused.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::string ReadSmallFile(const fs::path& path, SmallFile kind, size_t limit,
                          std::string* not_private) {
  const std::string name = PathText(path);
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the regular-file
  // check below then refuses it.
  int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (kind == SmallFile::kSignature || kind == SmallFile::kRecord) flags |= O_NOFOLLOW;
  Fd fd(open(name.c_str(), flags));
  if (fd.get() < 0) {
    if (errno == ENOENT) BadInput(name + ": no such file");
    if (errno == ELOOP) {
      Failed(name + (kind == SmallFile::kSignature
                         ? ": a signature file that is a symbolic link is refused"
                         : ": a symbolic link is refused"));
    }
    Failed(name + ": " + Errno());
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0) Failed(name + ": " + Errno());
  if (!S_ISREG(st.st_mode)) Failed(name + ": not a regular file");
  // Any group or other bit counts: 0640 & 077 is 040 and is reported, while 0600 and 0400 give 0.
  // Without not_private a finding ends the read; with it the text is handed back, empty when there
  // is none, and reading goes on.
  std::string privacy;
  if (kind == SmallFile::kSecretKey && st.st_uid != geteuid()) {
    privacy = name + ": the secret key belongs to another user (uid " + std::to_string(st.st_uid) +
              ", not " + std::to_string(geteuid()) + "); it must be its owner's alone";
  } else if (kind == SmallFile::kSecretKey && (st.st_mode & 077) != 0) {
    privacy = name + ": the secret key may be used by others (mode " + ModeText(st.st_mode) +
              "); it must be its owner's alone: chmod 600 " + name;
  }
  if (!privacy.empty() && not_private == nullptr) Failed(privacy);
  if (not_private != nullptr) *not_private = privacy;
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    Failed(name + ": too large (" + std::to_string(st.st_size) + " bytes) for what it should hold");
  }
  std::string content(static_cast<size_t>(st.st_size), '\0');
  // The size was fixed by fstat: bytes appended since are not read, and an early end of file is a
  // failure, not a string padded with zeros.
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = read(fd.get(), &content[done], content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failed(name + ": cannot read: " + (n < 0 ? Errno() : "the file shrank"));
    done += static_cast<size_t>(n);
  }
  return content;
}

void WriteNewFile(const fs::path& path, const std::string& content, bool secret) {
  const std::string name = PathText(path);
  Fd fd(open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
             secret ? 0600 : 0644));
  if (fd.get() < 0) {
    if (errno == EEXIST) Failed(name + " exists; --force replaces it");
    Failed("cannot make " + name + ": " + Errno());
  }
  // The mode asked for is cut by the umask: a secret key gets 0600 however
  // the umask is set, and nothing else is widened.
  bool ok = !secret || fchmod(fd.get(), 0600) == 0;
  size_t done = 0;
  while (ok && done < content.size()) {
    ssize_t n = write(fd.get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd.get()) == 0;
  if (!ok) {
    // Taken before unlink, which may set errno itself.
    std::string reason = Errno();
    unlink(name.c_str());
    Failed("cannot write " + name + ": " + reason);
  }
}

std::FILE* PrivateTemporaryFile() {
  // Made exclusively with mode 0600 and unlinked at once.
  std::FILE* f = std::tmpfile();
  if (f == nullptr) Failed("cannot make a temporary file: " + Errno());
  return f;
}

void RenameOver(const fs::path& from, const fs::path& to) {
  // Replaces an existing target in one step, but only within one file system; across two it fails.
  if (rename(PathText(from).c_str(), PathText(to).c_str()) != 0) {
    Failed("cannot rename " + PathText(from) + " to " + PathText(to) + ": " + Errno());
  }
}

}  // namespace orvanel_cli
