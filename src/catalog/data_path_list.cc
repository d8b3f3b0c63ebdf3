#include "catalog/data_path_list.h"

#include <cstdint>
#include <string>

namespace orvanel {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The low 16 bits of the decimal number at the start of a piece. Computed
// modulo 2^16 as it goes, so that a piece of any number of digits neither
// overflows nor depends on the width of long.
unsigned short ReadPiece(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end && IsSpace(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  uint16_t value = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return value;
}

}  // namespace

std::string DataPathListText(const unsigned short (&ids)[kDataPathListEntries]) {
  std::string text;
  for (unsigned short id : ids) {
    if (id == 0) break;
    text += std::to_string(id);
    text += ',';
  }
  return text;
}

void ParseDataPathList(const char* text, unsigned short (&ids)[kDataPathListEntries]) {
  for (unsigned short& id : ids) id = 0;
  int filled = 0;
  const char* p = text;
  while (*p != '\0' && filled < kDataPathListEntries) {
    const char* end = p;
    while (*end != '\0' && *end != ',') ++end;
    if (end != p) ids[filled++] = ReadPiece(p, end);
    p = *end == ',' ? end + 1 : end;
  }
}

}  // namespace orvanel
