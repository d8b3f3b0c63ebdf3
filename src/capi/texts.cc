/*
 * Converts texts both ways between a caller's fixed-size UTF-8 members and the code page 1252
 * bytes of the tables. TextIn checks the terminator, the encoding, the mapping and the width in
 * that order, each step relying on the one before.
 */
#include "capi/texts.h"

#include <cstring>

#include "orvanel/orvanel_c.h"
#include "text/code_page.h"

namespace orvanel {
namespace capi {

int TextIn(const char* utf8, size_t capacity, size_t width, const char* what, std::string* cp1252,
           std::string* why) {
  const void* end = std::memchr(utf8, '\0', capacity);
  if (end == nullptr) {
    *why = std::string(what) + " has no terminating NUL within its member";
    return ORV_E_ARGUMENT;
  }
  const std::string text(utf8, static_cast<const char*>(end));
  if (!WellFormedUtf8(text)) {
    *why = std::string(what) + " is not well-formed UTF-8";
    return ORV_E_NOT_UTF8;
  }
  Unmappable bad;
  if (!Utf8ToCp1252(text, cp1252, &bad)) {
    *why = std::string(what) + ": character " + std::to_string(bad.character) + ", " +
           CodePointName(bad.code_point) + ", has no byte in code page 1252";
    return ORV_E_UNMAPPABLE;
  }
  // Measured after conversion: an e with an acute accent takes two bytes in UTF-8 but counts as
  // one here.
  if (cp1252->size() > width) {
    *why = std::string(what) + " is " + std::to_string(cp1252->size()) +
           " characters long; its field holds " + std::to_string(width);
    return ORV_E_TOO_LONG;
  }
  return ORV_OK;
}

int TextOut(const char* cp1252, size_t length, char* utf8, size_t capacity) {
  const std::string text = Cp1252ToUtf8(std::string(cp1252, length));
  // Equality is refused too, because the NUL needs a byte: 30 bytes of text need a capacity of 31.
  if (text.size() >= capacity) {
    utf8[0] = '\0';
    return ORV_E_BUFFER;
  }
  std::memcpy(utf8, text.data(), text.size());
  utf8[text.size()] = '\0';
  return ORV_OK;
}

}  // namespace capi
}  // namespace orvanel
