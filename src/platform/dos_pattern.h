// File name patterns with the meaning DOS gave them, which directory
// searches on Windows keep: the posix half of the seam matches names with
// it, and so does the packaging tool pkzip.exe, which compiles this file on
// its own (it does not link the library). Keep it free of everything but
// the standard library.

#ifndef ORVANEL_PLATFORM_DOS_PATTERN_H_
#define ORVANEL_PLATFORM_DOS_PATTERN_H_

#include <string>

namespace orvanel {

// True when `name` matches `pattern`: "*" stands for any run of characters
// (none included), "?" for exactly one, every other character for itself
// without regard to ASCII case. As in DOS, a pattern ending in ".*" also
// matches the names without any dot that match it without that ending
// ("*.*" is every name, "CAT_*.*" matches "cat_01a2" as well as
// "CAT_01a2.dbf"), and one ending in a lone "." matches only names without
// a dot ("*." is every name with no extension).
bool MatchesDosPattern(const std::string& pattern, const std::string& name);

// The order in which Windows' own file systems keep the names of a
// directory, made total: names compared byte by byte with ASCII letters
// upper-cased, and two names that differ only in case (possible on posix)
// by their bytes as they are. True when `a` comes before `b`.
bool PrecedesInNameOrder(const std::string& a, const std::string& b);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DOS_PATTERN_H_
