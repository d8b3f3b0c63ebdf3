#include "fsbase/file_util.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fsbase/system.h"

namespace orvanel::fsbase {

bool MakeDirectory(const char* path) {
  if (MakeOneDirectory(path)) return true;
  // A directory already there counts as made; for anything else the
  // system's error stays for LastErrorText.
  const int saved = errno;
  const bool is_dir = Stat(path).kind == PathKind::kDirectory;
  if (!is_dir) errno = saved;
  return is_dir;
}

bool MakeDirectories(const char* path) {
  if (path[0] == '\0') return false;
  if (Stat(path).kind == PathKind::kDirectory) return true;
  const size_t len = std::strlen(path);
  char* prefix = static_cast<char*>(std::malloc(len + 1));
  if (prefix == nullptr) return false;
  std::memcpy(prefix, path, len + 1);
  // Make each prefix that ends before a separator, then the whole path.
  for (size_t i = 1; i < len; ++i) {
    if (!IsPathSeparator(path[i]) || IsPathSeparator(path[i - 1])) continue;
    if (IsDriveColon(path[i - 1])) continue;  // "C:\" is a drive, not a directory
    prefix[i] = '\0';
    MakeDirectory(prefix);
    prefix[i] = path[i];
  }
  std::free(prefix);
  return MakeDirectory(path);
}

const char* LastErrorText() { return std::strerror(errno); }

}  // namespace orvanel::fsbase
