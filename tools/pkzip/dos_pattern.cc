#include "pkzip/dos_pattern.h"

#include <cctype>

namespace orvanel::pkzip {

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) ==
         std::tolower(static_cast<unsigned char>(b));
}

// Plain wildcard match. Iterative, remembering only the last "*": a match
// that fails after it can only be retried by letting that "*" take one more
// character, which keeps the work at O(name * pattern) even for hostile
// patterns like "*a*a*a*b".
bool Glob(const std::string& name, const std::string& pat) {
  size_t n = 0, p = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pat.size() && pat[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pat.size() && (pat[p] == '?' || SameLetter(pat[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

bool EndsWith(const std::string& s, const char* suffix, size_t len) {
  return s.size() >= len && s.compare(s.size() - len, len, suffix) == 0;
}

}  // namespace

bool MatchesDosPattern(const std::string& name, const std::string& pattern) {
  const bool has_dot = name.find('.') != std::string::npos;
  if (EndsWith(pattern, ".*", 2)) {
    if (Glob(name, pattern)) return true;
    return !has_dot && Glob(name, pattern.substr(0, pattern.size() - 2));
  }
  if (EndsWith(pattern, ".", 1) && !EndsWith(pattern, "..", 2)) {
    return !has_dot && Glob(name, pattern.substr(0, pattern.size() - 1));
  }
  return Glob(name, pattern);
}

}  // namespace orvanel::pkzip
