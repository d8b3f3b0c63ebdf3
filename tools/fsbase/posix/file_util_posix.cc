/*
 * Carries out the shared path and stream calls through POSIX and stdio, handing paths to the
 * system byte for byte. Where a call only reports success or failure, errno keeps the system's
 * reason, which LastErrorText turns into words.
 */
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>

#include "fsbase/file_util.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

std::FILE* OpenFile(const char* path, const char* mode) { return std::fopen(path, mode); }

bool SeekTo(std::FILE* f, uint64_t offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

int64_t Tell(std::FILE* f) { return static_cast<int64_t>(ftello(f)); }

PathInfo Stat(const char* path) {
  PathInfo info;
  struct stat st;
  // Whatever made stat fail, the defaults go back: kMissing, size 0, time 0.
  if (stat(path, &st) != 0) return info;
  info.kind = S_ISDIR(st.st_mode)   ? PathKind::kDirectory
              : S_ISREG(st.st_mode) ? PathKind::kFile
                                    : PathKind::kOther;
  info.size = static_cast<uint64_t>(st.st_size);
  info.mtime = static_cast<int64_t>(st.st_mtime);
  return info;
}

// An existing directory fails here too, with EEXIST; MakeDirectory then asks Stat to tell that
// case from a real failure.
bool MakeOneDirectory(const char* path) { return mkdir(path, 0777) == 0; }

bool RemoveFile(const char* path) { return std::remove(path) == 0; }

bool RemoveEmptyDirectory(const char* path) { return rmdir(path) == 0; }

bool RenameFile(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool SetModificationTime(const char* path, int64_t unix_seconds) {
  struct utimbuf times;
  times.actime = static_cast<time_t>(unix_seconds);
  times.modtime = static_cast<time_t>(unix_seconds);
  return utime(path, &times) == 0;
}

std::FILE* OpenSelf() {
  // The link itself, not the name it shows: opening it gives the file the
  // process runs from even when another file has since taken its name.
  return std::fopen("/proc/self/exe", "rb");
}

bool IsPathSeparator(char c) { return c == '/'; }

// A colon is an ordinary name byte here, so MakeDirectories makes "C:" like any other part.
bool IsDriveColon(char) { return false; }

}  // namespace orvanel::fsbase
