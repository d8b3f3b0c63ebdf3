#include "catalog/data_path_list.h"

#include <cstdint>

#include "xbase/dbf/decimal_digits.h"

namespace orvanel {

namespace {

// The white space of the standard conversions: blank, and tab to carriage
// return, which are the consecutive codes 9 to 13 of the code page.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int DataPathListText(const unsigned short (&ids)[kDataPathListEntries],
                     char (&text)[kDataPathListTextSize]) {
  // Every service added formats one: each entry's digits two at a time,
  // from the right end of its size.
  char* p = text;
  for (unsigned short id : ids) {
    if (id == 0) break;
    const unsigned v = id;
    p += v >= 10000 ? 5 : v >= 1000 ? 4 : v >= 100 ? 3 : v >= 10 ? 2 : 1;
    PutDigits(v, p);
    *p++ = ',';
  }
  *p = '\0';
  return static_cast<int>(p - text);
}

void ParseDataPathList(const char* text, unsigned short (&ids)[kDataPathListEntries]) {
  for (unsigned short& id : ids) id = 0;
  // One pass over the text, a service row being read at every step of a
  // walk. White space, the sign and the digits never include a comma, so
  // each piece's number is read within the piece; its value is kept
  // modulo 2^16 as it goes, so that any number of digits neither overflows
  // nor depends on the width of long.
  const char* p = text;
  for (int filled = 0; filled < kDataPathListEntries; ++filled) {
    while (*p == ',') ++p;  // empty pieces
    if (*p == '\0') break;
    bool negative = false;
    if (!IsDigit(*p)) {  // the text the catalog writes has digits alone
      while (IsSpace(*p)) ++p;
      if (*p == '+' || *p == '-') negative = *p++ == '-';
    }
    uint16_t value = 0;
    for (; IsDigit(*p); ++p) {
      value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p - '0'));
    }
    ids[filled] = negative ? static_cast<uint16_t>(0u - value) : value;
    while (*p != '\0' && *p != ',') ++p;  // the rest of the piece
  }
}

}  // namespace orvanel
