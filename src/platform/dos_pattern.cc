#include "platform/dos_pattern.h"

#include <cstddef>

namespace orvanel {

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Plain wildcard match. Iterative, remembering only the last "*": a match
// that fails after it can only be retried by letting that "*" take one more
// character, which keeps the work at O(name * pattern) and never recurses,
// even for hostile patterns like "*a*a*a*b".
bool Glob(const std::string& pattern, const std::string& name) {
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

bool EndsWith(const std::string& s, const char* suffix, size_t length) {
  return s.size() >= length && s.compare(s.size() - length, length, suffix) == 0;
}

}  // namespace

bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  const bool has_dot = name.find('.') != std::string::npos;
  if (EndsWith(pattern, ".*", 2)) {
    if (Glob(pattern, name)) return true;
    return !has_dot && Glob(pattern.substr(0, pattern.size() - 2), name);
  }
  if (EndsWith(pattern, ".", 1) && !EndsWith(pattern, "..", 2)) {
    return !has_dot && Glob(pattern.substr(0, pattern.size() - 1), name);
  }
  return Glob(pattern, name);
}

bool PrecedesInNameOrder(const std::string& a, const std::string& b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(Fold(a[i]));
    const unsigned char y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace orvanel
