#include "catalog/package_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/filesystem.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

// The longest directory whose search pattern still fits a Windows path:
// 260 characters, of which "\*.*" and the final NUL take five.
const size_t kMaxListedPath = 255;

}  // namespace

unsigned long PathExists(const char* path) {
  if (path == nullptr) return 0;
  return CanOpenForReadWrite(path) ? 1 : 0;
}

unsigned long MakeDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  return MakeDir(path);
}

unsigned long EmptyDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  if (std::strlen(path) > kMaxListedPath) return system_error::kBadPathname;
  std::vector<DirectoryEntry> entries;
  unsigned long code = ListDirectory(path, &entries);
  if (code != 0) return code;
  for (const DirectoryEntry& entry : entries) {
    if (entry.is_directory) continue;
    std::string file = std::string(path) + "\\" + entry.name;
    (void)RemoveFile(file.c_str());  // what cannot go stays; removing the directory then fails
  }
  return 0;
}

unsigned long DeleteDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  if (EmptyDirectory(path) != 0) return system_error::kCanNotComplete;
  return RemoveEmptyDir(path);
}

}  // namespace orvanel
