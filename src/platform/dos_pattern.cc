#include "platform/dos_pattern.h"

#include <cstddef>

namespace orvanel {

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Iterative wildcard match with one backtracking point: the last "*" seen
// absorbs one more character whenever the rest fails, which is linear in
// practice and never recurses on hostile patterns.
bool Match(const std::string& pattern, const std::string& name) {
  size_t p = 0, n = 0;
  size_t star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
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

}  // namespace

bool MatchesDosPattern(const std::string& pattern, const std::string& name) {
  if (Match(pattern, name)) return true;
  const size_t size = pattern.size();
  if (size >= 2 && pattern[size - 2] == '.' && pattern[size - 1] == '*') {
    return Match(pattern.substr(0, size - 2), name);
  }
  return false;
}

}  // namespace orvanel
