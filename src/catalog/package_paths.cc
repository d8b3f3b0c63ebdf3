#include "catalog/package_paths.h"

#include <chrono>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"

namespace orvanel {

bool CatalogRoot(const std::string& db_path, std::string* root) {
  std::string::size_type separator = db_path.find_last_of("\\/");
  if (separator == std::string::npos) return false;
  *root = db_path.substr(0, separator);
  return true;
}

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::string absolute;
  if (!Env::Current()->AbsolutePath(path.c_str(), &absolute).ok()) return path;
  return absolute;
}

unsigned long SyncFile(const std::string& path) {
  // The copy keeps the source's permissions on posix, where a file that
  // may not be written can still be synced through a reading handle.
  File* file = nullptr;
  Status s = File::Open(path.c_str(), File::kReadWrite, &file);
  if (s.code() == system_error::kAccessDenied) s = File::Open(path.c_str(), File::kReadOnly, &file);
  if (s.ok()) s = file->Sync();
  delete file;
  if (!s.ok()) (void)Env::Current()->RemoveFile(path.c_str());
  return s.code();
}

unsigned long FreshCopy(const std::string& from, const std::string& target, const char* tag,
                        std::string* made) {
  static unsigned counter = 0;
  const std::string::size_type separator = target.find_last_of("\\/");
  const std::string dir = separator == std::string::npos ? "" : target.substr(0, separator + 1);
  const std::string name = target.substr(separator == std::string::npos ? 0 : separator + 1);
  const unsigned long stamp = static_cast<unsigned long>(
      std::chrono::steady_clock::now().time_since_epoch().count() % 1000000007);
  unsigned long code = system_error::kAlreadyExists;
  for (unsigned attempt = 0; attempt < 1000 && code == system_error::kAlreadyExists; ++attempt) {
    *made = dir + ".orvanel-" + tag + "-" + std::to_string(stamp) + "-" +
            std::to_string(counter++) + "~" + name;
    code = Env::Current()->CopyToNewFile(from.c_str(), made->c_str()).code();
  }
  if (code == 0) code = SyncFile(*made);
  if (code != 0) made->clear();
  return code;
}

bool Within(const std::string& inner, const std::string& outer) {
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return inner.size() == outer.size() || outer.back() == '\\' || inner[outer.size()] == '\\';
}

bool SameEntry(const std::string& a, const std::string& b) {
  bool same = false;
  return Env::Current()->SameFile(a.c_str(), b.c_str(), &same).ok() && same;
}

bool Exists(const std::string& path) {
  bool exists = false;
  return !Env::Current()->SameFile(path.c_str(), path.c_str(), &exists).ok() || exists;
}

std::vector<std::string> Parents(const std::string& comparable) {
  std::vector<std::string> parents;
  std::string path = comparable;
  for (;;) {
    const std::string::size_type separator = path.find_last_of('\\');
    if (separator == std::string::npos || separator + 1 == path.size()) break;
    path = path.substr(0, separator);
    if (path.empty() || path.back() == ':') {
      parents.push_back(path + "\\");
      break;
    }
    parents.push_back(path);
  }
  return parents;
}

}  // namespace orvanel
