// The service lookup file's line for a service entry, as Add writes it
// and `orvanel check` expects it: name, service identifier and combined
// identifier (the server in the upper 16 bits, the service in the lower,
// printed as a signed 32-bit number), parted by three tabs. The file is a
// text stream: every line feed, the one ending the line and any inside the
// name, stands in the file as CR LF.

#ifndef ORVANEL_CATALOG_LOOKUP_LINE_H_
#define ORVANEL_CATALOG_LOOKUP_LINE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel {

extern const char kLookupFileName[];  // "svclut.txt"

// Room for the part of a line after the name.
const size_t kLookupNumbersRoom = 32;

// The part of the line after the name, its line end included, into out;
// its length.
size_t LookupLineNumbers(uint16_t service, uint16_t server, char (&out)[kLookupNumbersRoom]);

// The whole line for the entry named name[0, length) into *line, as its
// bytes stand in the file; the number of line feeds it holds.
size_t LookupLine(const char* name, size_t length, uint16_t service, uint16_t server,
                  std::string* line);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_LOOKUP_LINE_H_
