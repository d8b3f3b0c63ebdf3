/*
 * Turns text into a form fit for a message, building a new string from left to right. The UTF-8
 * function decodes one character at a time, copies good ones whole and hands single bytes to the
 * byte-wise function. A backslash already in the text is kept as it is, so an escape in the result
 * cannot be told from the same letters in the input.
 */
#include "base/printable.h"

#include <cstdio>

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

namespace {

// The length of the well-formed UTF-8 character at `at` of a non-ASCII
// byte, or 0.
size_t Utf8Length(const std::string& text, size_t at, unsigned* code) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  // C0 and C1 could only begin overlong forms of ASCII, and F5 upward would pass U+10FFFF.
  const size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                   : lead >= 0xE0 && lead <= 0xEF ? 3
                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                  : 0;
  if (n == 0 || at + n > text.size()) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for two, three or four
  // bytes.
  unsigned value = lead & (0x7Fu >> n);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) return 0;
    value = (value << 6) | (c & 0x3F);
  }
  if ((n == 3 && value < 0x800) || (n == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  *code = value;
  return n;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      out += Printable(std::string(1, text[at]));
      ++at;
      continue;
    }
    unsigned code = 0;
    const size_t n = Utf8Length(text, at, &code);
    if (n == 0) {
      // Consumes one byte only, so a good character right after a broken one is still found.
      out += Printable(std::string(1, text[at]));
      ++at;
    } else if (code < 0xA0) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      out += escape;
      at += n;
    } else {
      out.append(text, at, n);
      at += n;
    }
  }
  return out;
}

}  // namespace orvanel_cli
