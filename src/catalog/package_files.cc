#include "catalog/package_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

// The longest directory whose search pattern still fits a Windows path:
// 260 characters, of which "\*.*" and the final NUL take five.
const size_t kMaxListedPath = 255;

}  // namespace

unsigned long PathExists(const char* path) {
  if (path == nullptr) return 0;
  return Env::Current()->CanOpenForReadWrite(path) ? 1 : 0;
}

unsigned long MakeDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  return Env::Current()->MakeDir(path).code();
}

unsigned long EmptyDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  if (std::strlen(path) > kMaxListedPath) return system_error::kBadPathname;
  std::vector<DirectoryEntry> entries;
  unsigned long code = Env::Current()->ListDirectory(path, &entries).code();
  if (code != 0) return code;
  for (const DirectoryEntry& entry : entries) {
    if (entry.is_directory) continue;
    std::string file = std::string(path) + "\\" + entry.name;
    // What cannot go stays; removing the directory then fails.
    (void)Env::Current()->RemoveFile(file.c_str());
  }
  return 0;
}

unsigned long DeleteDirectory(const char* path) {
  if (path == nullptr) return system_error::kInvalidParameter;
  if (EmptyDirectory(path) != 0) return system_error::kCanNotComplete;
  return Env::Current()->RemoveEmptyDir(path).code();
}

}  // namespace orvanel
