#include "text/code_page.h"

#include <cstdio>

namespace orvanel {

namespace {

// The characters of bytes 0x80 to 0x9F; the undefined five stand for
// themselves.
const uint16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

uint32_t CodePointOf(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

// The byte of `code`, or -1 when 1252 has none.
int ByteOf(uint32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] == code) return 0x80 + i;
  }
  return -1;
}

void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The character at `at` of well-formed UTF-8 and its length in bytes;
// a byte that starts no sequence counts as one with length 0.
uint32_t Decode(const std::string& text, size_t at, size_t* length) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t n = lead < 0x80                    ? 1
             : lead >= 0xC2 && lead <= 0xDF ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 0;
  if (n == 0 || at + n > text.size()) {
    *length = 0;
    return lead;
  }
  uint32_t code = n == 1 ? lead : lead & (0x7Fu >> n);
  for (size_t i = 1; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[at + i]);
    if ((c & 0xC0) != 0x80) {
      *length = 0;
      return lead;
    }
    code = (code << 6) | (c & 0x3F);
  }
  const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    *length = 0;
    return lead;
  }
  *length = n;
  return code;
}

}  // namespace

bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252, Unmappable* unmappable) {
  std::string out;
  size_t character = 0;
  for (size_t at = 0; at < utf8.size();) {
    size_t length = 0;
    const uint32_t code = Decode(utf8, at, &length);
    ++character;
    const int byte = length == 0 ? -1 : ByteOf(code);
    if (byte < 0) {
      unmappable->character = character;
      unmappable->code_point = code;
      unmappable->utf8 = utf8.substr(at, length == 0 ? 1 : length);
      return false;
    }
    out += static_cast<char>(byte);
    at += length;
  }
  *cp1252 = out;
  return true;
}

bool WellFormedUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    size_t length = 0;
    Decode(text, at, &length);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Cp1252ToUtf8(const std::string& cp1252) {
  std::string out;
  for (unsigned char byte : cp1252) AppendUtf8(CodePointOf(byte), &out);
  return out;
}

std::string LegacyTextToUtf8(const std::string& bytes) {
  return WellFormedUtf8(bytes) ? bytes : Cp1252ToUtf8(bytes);
}

size_t CharacterCount(const std::string& utf8) {
  size_t count = 0;
  for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
  return count;
}

std::string CodePointName(uint32_t code_point) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
  return name;
}

}  // namespace orvanel
