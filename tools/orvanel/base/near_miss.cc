/*
 * Finds the single known word that lies one edit from a typed one and words the suggestion for a
 * message. Each candidate is compared by skipping the common beginning and testing what follows
 * the first difference.
 */
#include "base/near_miss.h"

#include <cctype>

namespace orvanel_cli {

namespace {

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameLetter(a[i], b[i])) return false;
  }
  return true;
}

// Whether `a` becomes `b` by one edit.
bool OneEditApart(const std::string& a, const std::string& b) {
  if (a == b) return false;
  // Any number of letters differing only in case counts as one edit, so "HELP" is near "help".
  if (SameIgnoringCase(a, b)) return true;
  const std::string& longer = a.size() >= b.size() ? a : b;
  const std::string& shorter = a.size() >= b.size() ? b : a;
  if (longer.size() - shorter.size() > 1) return false;
  size_t start = 0;
  while (start < shorter.size() && longer[start] == shorter[start]) ++start;
  // For "pth" and "path" start is 1, and "th" is left on both sides once the "a" is skipped.
  if (longer.size() != shorter.size()) {
    // One letter more: the rest matches once it is skipped.
    return longer.compare(start + 1, std::string::npos, shorter, start, std::string::npos) == 0;
  }
  // One letter changed, or two neighbours swapped.
  if (longer.compare(start + 1, std::string::npos, shorter, start + 1, std::string::npos) == 0) {
    return true;
  }
  // For "lsit" and "list" start is 1: "s" and "i" stand crossed, and the "t" after them must
  // match.
  return start + 1 < a.size() && a[start] == b[start + 1] && a[start + 1] == b[start] &&
         a.compare(start + 2, std::string::npos, b, start + 2, std::string::npos) == 0;
}

}  // namespace

std::string NearMiss(const std::string& typed, const std::vector<std::string>& known) {
  std::string found;
  for (const std::string& word : known) {
    if (!OneEditApart(typed, word)) continue;
    // A second match makes the guess ambiguous, so the search ends with none.
    if (!found.empty()) return "";
    found = word;
  }
  return found;
}

std::string DidYouMean(const std::string& typed, const std::vector<std::string>& known,
                       const std::string& quote) {
  const std::string near = NearMiss(typed, known);
  return near.empty() ? "" : "; did you mean " + quote + near + quote + "?";
}

}  // namespace orvanel_cli
