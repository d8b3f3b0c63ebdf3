/*
 * Judges an entry's name in two passes and returns the first objection as a fixed phrase, or null.
 * The whole name is scanned for bytes that no part may hold; then it is cut at each "/" and every
 * part is checked by itself. Names come as pointer and size, so no terminating NUL is needed.
 */
#include "sfx/entry_name.h"

#include <cstring>

namespace orvanel::sfx {

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

// device must be in upper case, since only the stem is folded.
bool StemIs(const char* stem, size_t n, const char* device) {
  if (std::strlen(device) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Upper(stem[i]) != device[i]) return false;
  }
  return true;
}

// Windows opens the device, not a file, for these names whatever follows the
// first dot ("nul.txt" is NUL), in any case, with trailing blanks ignored.
bool IsDeviceName(const char* part, size_t n) {
  const void* dot = std::memchr(part, '.', n);
  // "nul .txt" gives a stem of 4, trimmed to 3 below.
  size_t stem = dot ? static_cast<const char*>(dot) - part : n;
  while (stem > 0 && part[stem - 1] == ' ') --stem;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* d : kDevices) {
    if (StemIs(part, stem, d)) return true;
  }
  // "com1.txt" has a stem of 4 and is caught; "com10" has 5 and passes.
  return stem == 4 && (StemIs(part, 3, "COM") || StemIs(part, 3, "LPT")) && part[3] >= '0' &&
         part[3] <= '9';
}

const char* CheckPart(const char* part, size_t n) {
  if (n == 0) return "has an empty part";
  bool dots_and_blanks = true;
  bool two_dots = false;
  for (size_t i = 0; i < n; ++i) {
    if (part[i] != '.' && part[i] != ' ') dots_and_blanks = false;
    if (i > 0 && part[i] == '.' && part[i - 1] == '.') two_dots = true;
  }
  // Two dots count only here, so "a..b" passes.
  if (dots_and_blanks) {
    return two_dots ? "climbs out of the target directory"
                    : "has a part made only of dots and blanks";
  }
  if (IsDeviceName(part, n)) return "names a Windows device";
  return nullptr;
}

}  // namespace

const char* CheckEntryName(const char* name, size_t size) {
  if (size == 0) return "is empty";
  if (name[0] == '/') return "is an absolute path";
  for (size_t i = 0; i < size; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    if (c == '\\') return "holds a backslash";
    if (c == ':') return "holds a drive letter or stream name (\":\")";
    // strchr would also find a NUL, but the control character test has already refused it.
    if (std::strchr("<>\"|?*", c) != nullptr) {
      return "holds a character Windows forbids in names";
    }
  }
  // A trailing "/" marks a directory entry: it ends the last part rather
  // than starting an empty one.
  const size_t end = name[size - 1] == '/' ? size - 1 : size;
  size_t start = 0;
  for (;;) {
    // start never passes end: for "a//" end is 2, and the second round sees an empty part at 2.
    const void* slash_ptr = std::memchr(name + start, '/', end - start);
    const size_t slash = slash_ptr ? static_cast<const char*>(slash_ptr) - name : end;
    if (const char* why = CheckPart(name + start, slash - start)) return why;
    if (slash >= end) return nullptr;
    start = slash + 1;
  }
}

}  // namespace orvanel::sfx
