/*
 * Turns catalog paths into native ones: separators by plain replacement, and the case of the last
 * path component by searching its directory when the exact name is missing.
 */
#include "platform/posix/posix_path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

namespace orvanel {

std::string NativePath(const char* path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

std::string NativeFilePath(const char* path) {
  std::string native = NativePath(path);
  struct stat st;
  // An exact name wins without a directory scan. lstat does not follow links, so a dangling link
  // also counts as present; errors other than ENOENT leave the path alone.
  if (::lstat(native.c_str(), &st) == 0 || errno != ENOENT) return native;
  const size_t slash = native.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  if (name.empty()) return native;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return native;
  std::string found = native;
  while (struct dirent* entry = ::readdir(dir)) {
    // Only the last component is matched this way; directory names must already have the right
    // case. The first match readdir delivers is taken.
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = (slash == std::string::npos ? std::string() : native.substr(0, slash + 1)) +
              entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace orvanel
