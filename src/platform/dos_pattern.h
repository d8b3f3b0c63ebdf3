// Name matching with the meaning that directory searches have on Windows,
// for the halves of the seam whose system does not provide it.

#ifndef ORVANEL_PLATFORM_DOS_PATTERN_H_
#define ORVANEL_PLATFORM_DOS_PATTERN_H_

#include <string>

namespace orvanel {

// True when `name` matches `pattern`: "*" stands for any run of characters
// (none included), "?" for exactly one, every other character for itself
// without regard to ASCII case. A pattern ending in ".*" also matches the
// names that match it without that ending, so "*.*" matches every name and
// "CAT_*.*" matches "cat_01a2" as well as "CAT_01a2.dbf".
bool MatchesDosPattern(const std::string& pattern, const std::string& name);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_DOS_PATTERN_H_
