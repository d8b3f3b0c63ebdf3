// How paths read on this platform, facts that need no call of the system:
// how the system shows a path the catalog formed, and whether a path that
// begins with "\" names a drive's root. The calls on files and directories
// are the Env's (env.h).

#ifndef ORVANEL_PLATFORM_DIRECTORY_H_
#define ORVANEL_PLATFORM_DIRECTORY_H_

#include <string>

namespace orvanel {

// `path` as the system shows it: on posix every "\" as "/", as the seam
// turns it before calling the system; on Windows unchanged.
std::string ShownPath(const std::string& path);

// True where a path that begins with a single "\" names the root of the
// current drive (Windows); false where it names the root of the whole file
// system (posix).
bool PathsHaveDrives();

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DIRECTORY_H_
