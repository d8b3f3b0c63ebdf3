// File name patterns as DOS wrote them: "*" matches any run of characters,
// "?" exactly one, letters match either case. As in DOS, a pattern ending in
// ".*" also matches names without any dot ("*.*" is every file, "README.*"
// matches "README"), and one ending in a lone "." matches only names without
// a dot ("*." is every name with no extension).

#ifndef ORVANEL_TOOLS_PKZIP_DOS_PATTERN_H_
#define ORVANEL_TOOLS_PKZIP_DOS_PATTERN_H_

#include <string>

namespace orvanel::pkzip {

bool MatchesDosPattern(const std::string& name, const std::string& pattern);

}  // namespace orvanel::pkzip

#endif  // ORVANEL_TOOLS_PKZIP_DOS_PATTERN_H_
