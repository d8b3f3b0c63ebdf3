// The tables' code page for the command, as std::string: the library's own
// conversions, reached through the maintenance tier, which passes only
// the caller's buffers across the library's boundary.

#ifndef ORVANEL_TOOLS_ORVANEL_IO_CODE_PAGE_H_
#define ORVANEL_TOOLS_ORVANEL_IO_CODE_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanel/maintenance.h"

namespace orvanel_cli {

namespace code_page_detail {

// The text a conversion gives, asked once for its length and once more
// for its bytes when they did not fit.
template <typename Convert>
std::string Whole(Convert convert) {
  char small[256];
  const size_t length = convert(small, sizeof small);
  if (length < sizeof small) return std::string(small, length);
  std::string text(length + 1, '\0');
  convert(&text[0], text.size());
  text.resize(length);
  return text;
}

}  // namespace code_page_detail

// Bytes of a 1252 table as UTF-8.
inline std::string Cp1252ToUtf8(const std::string& cp1252) {
  return code_page_detail::Whole([&](char* out, size_t room) {
    return orvanel_maintenance::Cp1252ToUtf8(cp1252.data(), cp1252.size(), out, room);
  });
}

// Texts that older catalogs held as UTF-8 bytes: UTF-8 when they are, else 1252.
inline std::string LegacyTextToUtf8(const std::string& bytes) {
  return code_page_detail::Whole([&](char* out, size_t room) {
    return orvanel_maintenance::LegacyTextToUtf8(bytes.data(), bytes.size(), out, room);
  });
}

// Where a UTF-8 text holds a character 1252 cannot: the character (from
// 1), its code point and its UTF-8 bytes.
struct Unmappable {
  size_t character = 0;
  uint32_t code_point = 0;
  std::string utf8;
};

// `utf8` in 1252; false, with *unmappable, at the first character 1252
// cannot hold.
inline bool Utf8ToCp1252(const std::string& utf8, std::string* cp1252, Unmappable* unmappable) {
  orvanel_maintenance::Unmappable bad{};
  // A 1252 text is never longer than its UTF-8.
  std::string out(utf8.size() + 1, '\0');
  const size_t length =
      orvanel_maintenance::Utf8ToCp1252(utf8.data(), utf8.size(), &out[0], out.size(), &bad);
  if (length == static_cast<size_t>(-1)) {
    unmappable->character = bad.character;
    unmappable->code_point = bad.code_point;
    unmappable->utf8 = bad.utf8;
    return false;
  }
  out.resize(length);
  *cp1252 = out;
  return true;
}

// The places a terminal gives a UTF-8 text.
inline size_t CharacterCount(const std::string& utf8) {
  return orvanel_maintenance::CharacterCount(utf8.data(), utf8.size());
}

// "U+20AC".
inline std::string CodePointName(uint32_t code_point) {
  return code_page_detail::Whole([&](char* out, size_t room) {
    return orvanel_maintenance::CodePointName(code_point, out, room);
  });
}

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_IO_CODE_PAGE_H_
