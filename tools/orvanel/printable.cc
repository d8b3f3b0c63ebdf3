/*
 * Bytes outside printable ASCII become hex escapes, byte by byte, so 0x1B gives \x1b and a
 * two-byte UTF-8 character gives two escapes.
 */
#include "printable.h"

namespace orvanel_cli {

std::string Printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    }
  }
  return out;
}

std::string PrintableLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out += Printable(text.substr(start, end - start)) + "\n";
  }
  // What follows the last line end, possibly nothing, gets none added.
  return out + Printable(text.substr(start));
}

}  // namespace orvanel_cli
