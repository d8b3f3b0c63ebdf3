// The few file-system calls the three tools share, on stdio plus the minimum
// of each system. Paths are UTF-8 everywhere; on Windows they are turned into
// UTF-16 for the system's wide-character calls, so names outside the ANSI
// code page survive.
//
// Like the rest of the extractor's code these take C strings: see message.h
// for why the extractor stays clear of the standard library's strings.

#ifndef ORVANEL_TOOLS_FSBASE_FILE_UTIL_H_
#define ORVANEL_TOOLS_FSBASE_FILE_UTIL_H_

#include <cstdint>
#include <cstdio>

namespace orvanel::fsbase {

// fopen with a UTF-8 path. Null on failure, with errno set.
std::FILE* OpenFile(const char* path, const char* mode);

bool SeekTo(std::FILE* f, uint64_t offset);
// Position of the stream, or -1.
int64_t Tell(std::FILE* f);

enum class PathKind { kMissing, kFile, kDirectory, kOther };

struct PathInfo {
  PathKind kind = PathKind::kMissing;
  uint64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970, UTC
};

// Follows symbolic links, as opening the path would.
PathInfo Stat(const char* path);

// Makes one directory; true when it was made or already is a directory.
bool MakeDirectory(const char* path);

// Makes the directory and any missing parents.
bool MakeDirectories(const char* path);

bool RemoveFile(const char* path);

// Removes the directory at path when it is empty.
bool RemoveEmptyDirectory(const char* path);

// Gives the file at from the name to, replacing a file of that name in one
// step: a program that has the old file open keeps reading it whole.
bool RenameFile(const char* from, const char* to);

// Sets the file's modification (and access) time, seconds since 1970 UTC.
bool SetModificationTime(const char* path, int64_t unix_seconds);

// The running program's own file, open for reading: on Linux the image
// the process runs from whatever now bears its name; on Windows the file of
// the program's path, opened at once and shared for reading only. Null,
// with errno set, when it cannot be opened.
std::FILE* OpenSelf();

// Text for the last failed C library call (errno), for messages.
const char* LastErrorText();

// True for a character that separates a path's parts: '/', and on Windows
// '\\' too.
bool IsPathSeparator(char c);
// True for the ':' that ends a drive's name ("C:") on Windows: a path cut
// after it names no directory to make. Never on posix.
bool IsDriveColon(char c);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_FILE_UTIL_H_
