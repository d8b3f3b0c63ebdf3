// The written forms of a protocol address and of an encoded protocol
// address. A protocol address is a 32-bit number; for the multicast IPv4
// addresses that services usually carry, its dotted quad a.b.c.d is the
// number a*2^24 + b*2^16 + c*2^8 + d (the address in network order, read as
// one number).

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_ADDRESS_TEXT_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_ADDRESS_TEXT_H_

#include <cstdint>
#include <string>

namespace orvanel_cli {

// "239.1.2.3" gives true and the number; anything else (five parts, a part
// above 255, a blank) gives false.
bool ParseDottedQuad(const std::string& text, uint32_t* address);
std::string DottedQuad(uint32_t address);
// "0xef010203": eight lower-case digits.
std::string Hex32(uint32_t address);

// The 18 characters of an encoded protocol address as 36 lower-case hex
// digits, two per character, and back. FromHex gives false unless the text
// is exactly 36 hex digits (either case).
std::string EncodedToHex(const char* encoded);
bool EncodedFromHex(const std::string& hex, unsigned char encoded[18]);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_ADDRESS_TEXT_H_
