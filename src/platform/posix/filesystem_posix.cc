/*
 * Deletes a file and looks up a directory entry by DOS pattern, giving Windows error codes for
 * failures. No byte counts as the lead of a two-byte character here.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_pattern.h"
#include "platform/filesystem.h"
#include "platform/posix/posix_error.h"
#include "platform/posix/posix_path.h"
#include "platform/system_calls.h"
#include "platform/system_error.h"

namespace orvanel {

namespace {

// The directory part of a native path ("." when it has none).
std::string DirectoryOf(const std::string& native) {
  const size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  // The root keeps its slash: "/x*" gives "/", while "data/x*" gives "data".
  return slash == 0 ? "/" : native.substr(0, slash);
}

bool IsDirectory(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

unsigned long RemoveFile(const char* path) {
  const std::string native = NativeFilePath(path);
  if (::unlink(native.c_str()) == 0) return 0;
  const int error = errno;
  // Windows tells a missing directory from a missing file, and answers
  // "access denied" for a directory.
  if (error == ENOENT) return MissingEntryError(native);
  // Systems differ in the errno for unlinking a directory (EISDIR or EPERM), so the path itself is
  // checked too.
  if (error == EISDIR || IsDirectory(native)) return system_error::kAccessDenied;
  return WindowsErrorFromErrno(error);
}

// Only the part after the last slash is a pattern; the directory before it is taken literally.
// *name is written only when something matched.
unsigned long FindFirstMatch(const char* pattern_path, std::string* name) {
  const std::string native = NativePath(pattern_path);
  const size_t slash = native.rfind('/');
  const std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  DIR* dir = ::opendir(DirectoryOf(native).c_str());
  if (dir == nullptr) return WindowsErrorFromErrno(errno, true);
  bool found = false;
  std::string first;
  // readdir gives entries in no useful order, so the whole directory is read and the earliest
  // match kept: meeting "b.dbf" and then "a.dbf" should not settle on the first one met.
  while (struct dirent* entry = ::readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (!MatchesDosPattern(pattern, candidate)) continue;
    if (!found || PrecedesInNameOrder(candidate, first)) first = candidate;
    found = true;
  }
  ::closedir(dir);
  if (!found) return system_error::kFileNotFound;
  *name = first;
  return 0;
}

bool IsDbcsLeadByte(unsigned char) { return false; }

}  // namespace orvanel
