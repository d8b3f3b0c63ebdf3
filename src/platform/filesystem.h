// The operating-system seam for what the catalog does to whole files and
// directories by name: removing a table's files, finding a catalog's
// category table by pattern, and telling where a character of the system
// code page starts.
//
// Paths are given as the catalog forms them, with "\" between a directory
// and a name; the posix half turns every "\" into "/" before it calls the
// system. Failures are Windows system error codes (0 = success) on both
// platforms.

#ifndef ORVANEL_PLATFORM_FILESYSTEM_H_
#define ORVANEL_PLATFORM_FILESYSTEM_H_

#include <string>

namespace orvanel {

// Removes the file at `path`. 0 on success; else the system error code
// (2 when there is no such file, 5 when it is a directory or protected).
unsigned long RemoveFile(const char* path);

// Searches a directory for its first entry whose name matches a pattern.
// `pattern_path` is a directory, "\" and the pattern, as in
// "C:\incoming\CAT_*.*"; a pattern without directory searches the current
// directory. "*" stands for any run of characters and "?" for any one;
// names are compared without regard to case, and a pattern ending in ".*"
// also matches a name without a dot, so "*.*" matches every name. The
// first is the first in name order (PrecedesInNameOrder in dos_pattern.h),
// whatever order the system lists the directory in, so that one directory
// gives one answer everywhere. On success stores the entry's
// name (without directory) in *name and returns 0; else returns the system
// error code: 2 when no entry matches, 3 when the directory is missing.
unsigned long FindFirstMatch(const char* pattern_path, std::string* name);

// True when `byte` starts a double-byte character of the system code page,
// so that the byte after it is never read as a character of its own (the
// second byte of such a character may equal "\"). Always false where the
// system code page is UTF-8: no byte of a multi-byte character is a
// separator or any other ASCII character there.
bool IsDbcsLeadByte(unsigned char byte);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_FILESYSTEM_H_
