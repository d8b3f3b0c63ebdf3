// The catalog forms paths with "\" between a directory and a name on every
// platform; the posix half turns them into the system's form here, at the
// one place where a path meets the system.

#ifndef ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_
#define ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_

#include <string>

namespace orvanel {

// `path` with every "\" turned into "/".
std::string NativePath(const char* path);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_POSIX_POSIX_PATH_H_
