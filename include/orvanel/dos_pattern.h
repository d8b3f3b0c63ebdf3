// File name patterns with the meaning DOS gave them, which directory
// searches on Windows keep: the posix half of the library's seam matches
// names with them, and so does the packaging tool pkzip.exe, which links
// no library. Part of the maintenance tier (maintenance.h), header-only
// for that reason: nothing here but the standard library.

#ifndef ORVANEL_DOS_PATTERN_H_
#define ORVANEL_DOS_PATTERN_H_

#include <cstddef>
#include <string>

namespace orvanel_maintenance {

namespace dos_pattern_detail {

inline char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Plain wildcard match. Iterative, remembering only the last "*": a match
// that fails after it can only be retried by letting that "*" take one more
// character, which keeps the work at O(name * pattern) and never recurses,
// even for hostile patterns like "*a*a*a*b".
inline bool Glob(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

inline bool EndsWith(const std::string& s, const char* suffix, size_t length) {
  return s.size() >= length && s.compare(s.size() - length, length, suffix) == 0;
}

}  // namespace dos_pattern_detail

// True when `name` matches `pattern`: "*" stands for any run of characters
// (none included), "?" for exactly one, every other character for itself
// without regard to ASCII case. As in DOS, a pattern ending in ".*" also
// matches the names without any dot that match it without that ending
// ("*.*" is every name, "CAT_*.*" matches "cat_01a2" as well as
// "CAT_01a2.dbf"), and one ending in a lone "." matches only names without
// a dot ("*." is every name with no extension).
inline bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  const bool has_dot = name.find('.') != std::string::npos;
  if (dos_pattern_detail::EndsWith(pattern, ".*", 2)) {
    if (dos_pattern_detail::Glob(pattern, name)) return true;
    return !has_dot && dos_pattern_detail::Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  if (dos_pattern_detail::EndsWith(pattern, ".", 1) &&
      !dos_pattern_detail::EndsWith(pattern, "..", 2)) {
    return !has_dot && dos_pattern_detail::Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return dos_pattern_detail::Glob(pattern, name);
}

// The order in which Windows' own file systems keep the names of a
// directory, made total: names compared byte by byte with ASCII letters
// upper-cased, and two names that differ only in case (possible on posix)
// by their bytes as they are. True when `a` comes before `b`.
inline bool PrecedesInNameOrder(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(dos_pattern_detail::Fold(a[i]));
    const unsigned char y = static_cast<unsigned char>(dos_pattern_detail::Fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace orvanel_maintenance

#endif  // ORVANEL_DOS_PATTERN_H_
