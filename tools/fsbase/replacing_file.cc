/*
 * Puts a new file in a path's place while the old one stays whole until the last step. Create
 * opens the target's directory and a fresh file in it, Finish flushes and closes that file once
 * written, and MoveIntoPlace renames it over the target. Finish must come before the rename, or a
 * crash could leave the name on incomplete data. Unless the rename succeeded, the destructor
 * removes the fresh file.
 */
#include "fsbase/replacing_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fsbase/file_util.h"

namespace orvanel::fsbase {

namespace {

// Where a path's last part begins: after a separator, or after a drive
// ("C:name").
bool IsSeparator(char c) { return IsPathSeparator(c) || IsDriveColon(c); }

bool EndsInSeparator(const char* s) {
  const size_t n = std::strlen(s);
  return n > 0 && (s[n - 1] == '/' || s[n - 1] == '\\');
}

char* CopyOf(const char* s, size_t n) {
  char* p = static_cast<char*>(std::malloc(n + 1));
  if (p == nullptr) return nullptr;
  std::memcpy(p, s, n);
  p[n] = '\0';
  return p;
}

}  // namespace

ReplacingFile::~ReplacingFile() {
  file_.Close();
  if (!placed_ && file_.name()[0] != '\0') dir_.Remove(file_.name());
  std::free(name_);
  std::free(fresh_path_);
}

bool ReplacingFile::Create(const char* path) {
  const size_t len = std::strlen(path);
  size_t start = len;
  while (start > 0 && !IsSeparator(path[start - 1])) --start;
  // An empty path, or one ending in a separator, names no file.
  if (start == len) {
    errno = EISDIR;
    return false;
  }
  // The directory keeps its last separator, so that "/" stays the root; a
  // bare name is in the current directory, "C:name" in the drive's.
  const bool drive = start > 0 && path[start - 1] == ':';
  char* dir = start == 0 ? CopyOf(".", 1) : CopyOf(path, start + drive);
  // For "C:name" start is 2, so the copy "C:n" becomes "C:.".
  if (drive && dir != nullptr) dir[start] = '.';
  name_ = CopyOf(path + start, len - start);
  const bool opened = dir != nullptr && name_ != nullptr && dir_.OpenNamed(dir);
  std::free(dir);
  if (!opened || !dir_.CreateFresh("new", &file_, name_)) return false;
  const size_t dir_len = std::strlen(dir_.path());
  const size_t fresh_len = std::strlen(file_.name());
  fresh_path_ = static_cast<char*>(std::malloc(dir_len + 1 + fresh_len + 1));
  if (fresh_path_ != nullptr) {
    const bool sep = EndsInSeparator(dir_.path());
    std::memcpy(fresh_path_, dir_.path(), dir_len);
    if (!sep) fresh_path_[dir_len] = '/';
    // !sep skips the slash just added; the extra byte copied is the NUL.
    std::memcpy(fresh_path_ + dir_len + !sep, file_.name(), fresh_len + 1);
  }
  return true;
}

bool ReplacingFile::Finish() {
  const bool synced = file_.Sync();
  const int why = errno;
  const bool closed = file_.Close();
  // Close may overwrite errno, and the failed flush is the error to report.
  if (!synced) errno = why;
  return synced && closed;
}

bool ReplacingFile::MoveIntoPlace() {
  placed_ = dir_.Rename(file_.name(), name_);
  return placed_;
}

}  // namespace orvanel::fsbase
