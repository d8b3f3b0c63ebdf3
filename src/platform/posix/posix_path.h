// The catalog forms paths with "\" between a directory and a name on every
// platform, and names files without regard to case, as Windows does; the
// posix half turns them into the system's form here, at the one place where
// a path meets the system.

#ifndef ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_
#define ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_

#include <string>

namespace orvanel {

// `path` with every "\" turned into "/".
std::string NativePath(const char* path);

// NativePath(path), except that when no file of that exact name exists, a
// file in the same directory whose name differs only in ASCII case stands
// for it: a catalog written as CAT_01A2.DBF opens as CAT_01a2.dbf, as it
// does on Windows.
std::string NativeFilePath(const char* path);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_
