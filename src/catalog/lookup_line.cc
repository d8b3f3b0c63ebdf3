/*
 * Builds a lookup line from the name, its line feeds expanded, and a numeric tail.
 */
#include "catalog/lookup_line.h"

#include <algorithm>
#include <charconv>

namespace orvanel {

const char kLookupFileName[] = "svclut.txt";

size_t LookupLineNumbers(uint16_t service, uint16_t server, char (&out)[kLookupNumbersRoom]) {
  // Server 1 with service 2 gives 65538; servers from 32768 up print as negative.
  const uint32_t combined = static_cast<uint32_t>(server) << 16 | service;
  // At most 3 + 5 + 3 + 11 + 2 = 24 characters, without a NUL.
  char* end = std::copy_n("\t\t\t", 3, out);
  end = std::to_chars(end, out + kLookupNumbersRoom, service).ptr;
  end = std::copy_n("\t\t\t", 3, end);
  end = std::to_chars(end, out + kLookupNumbersRoom, static_cast<int32_t>(combined)).ptr;
  end = std::copy_n("\r\n", 2, end);
  return static_cast<size_t>(end - out);
}

size_t LookupLine(const char* name, size_t length, uint16_t service, uint16_t server,
                  std::string* line) {
  // Starts at 1 for the line feed that LookupLineNumbers appends.
  size_t feeds = 1;
  line->clear();
  line->reserve(length + kLookupNumbersRoom);
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '\n') {
      line->push_back('\r');
      ++feeds;
    }
    line->push_back(name[i]);
  }
  char numbers[kLookupNumbersRoom];
  line->append(numbers, LookupLineNumbers(service, server, numbers));
  return feeds;
}

}  // namespace orvanel
