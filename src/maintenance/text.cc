// The tables' code page for the tools, into the caller's buffers.

#include <cstring>
#include <string>

#include "orvanel/maintenance.h"
#include "text/code_page.h"

namespace orvanel_maintenance {

namespace {

// `text` into out[0, room) with a NUL, cut to room - 1 bytes; its length.
size_t Give(const std::string& text, char* out, size_t room) {
  if (room != 0) {
    const size_t copied = text.size() < room - 1 ? text.size() : room - 1;
    if (copied != 0) std::memcpy(out, text.data(), copied);
    out[copied] = '\0';
  }
  return text.size();
}

}  // namespace

size_t Cp1252ToUtf8(const char* in, size_t length, char* out, size_t room) {
  try {
    return Give(orvanel::Cp1252ToUtf8(std::string(in, length)), out, room);
  } catch (...) {
    return Give(std::string(), out, room);
  }
}

size_t LegacyTextToUtf8(const char* in, size_t length, char* out, size_t room) {
  try {
    return Give(orvanel::LegacyTextToUtf8(std::string(in, length)), out, room);
  } catch (...) {
    return Give(std::string(), out, room);
  }
}

size_t Utf8ToCp1252(const char* in, size_t length, char* out, size_t room, Unmappable* bad) {
  try {
    std::string cp1252;
    orvanel::Unmappable unmappable;
    if (orvanel::Utf8ToCp1252(std::string(in, length), &cp1252, &unmappable)) {
      return Give(cp1252, out, room);
    }
    *bad = Unmappable{};
    bad->character = unmappable.character;
    bad->code_point = unmappable.code_point;
    Give(unmappable.utf8, bad->utf8, sizeof bad->utf8);
  } catch (...) {
    *bad = Unmappable{};
  }
  return static_cast<size_t>(-1);
}

size_t CharacterCount(const char* utf8, size_t length) {
  try {
    return orvanel::CharacterCount(std::string(utf8, length));
  } catch (...) {
    return length;
  }
}

size_t CodePointName(uint32_t code_point, char* out, size_t room) {
  try {
    return Give(orvanel::CodePointName(code_point), out, room);
  } catch (...) {
    return Give(std::string(), out, room);
  }
}

}  // namespace orvanel_maintenance
