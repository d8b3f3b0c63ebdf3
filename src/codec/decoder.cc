// Decoding the 18 characters of an encoded protocol address, in place.

#include <cstdint>

#include "codec/protocol_address_codec.h"
#include "orvanel/ProtocolAddress.h"

extern "C" ORVANEL_API unsigned long DecodeProtocolAddressFromCatalog(
    unsigned char* text, unsigned long* protocolAddress, unsigned long* free) {
  if (text == nullptr || protocolAddress == nullptr || free == nullptr) {
    return 0;
  }

  // Nine bytes from eighteen characters, each byte over its first
  // character's place (2j >= j, so nothing is overwritten before it is
  // read). Arithmetic is modulo 256: a character 0 counts as 0xFF.
  for (unsigned j = 0; j < 9; ++j) {
    unsigned char high = static_cast<unsigned char>(text[2 * j] - 1);
    unsigned char low = static_cast<unsigned char>(text[2 * j + 1] - 1);
    text[j] = static_cast<unsigned char>(high | low);
  }
  for (unsigned j = 9; j < orvanel::kEncodedProtocolAddressLength; ++j) {
    text[j] = 0;
  }
  *protocolAddress = 0;

  unsigned char check = orvanel::kProtocolAddressCheckConstant;
  for (unsigned j = 0; j < 8; ++j) check ^= text[j];
  if (check != text[8]) return 0;

  // Nibble numbers are not required to be distinct: bytes that carry the
  // same number are OR-ed at its place, and a number no byte carries
  // leaves its nibble 0.
  uint32_t address = 0;
  unsigned s = 0;
  for (unsigned j = 0; j < 8; ++j) {
    unsigned char byte = text[j];
    if (byte & 0x80) {
      byte ^= 0x7F;
      text[j] = byte;
    }
    unsigned high = (byte >> 5) & 0x3;
    unsigned k = (byte >> 2) & 0x7;
    unsigned low = byte & 0x3;
    address |= static_cast<uint32_t>(4 * high + low) << (4 * k);

    unsigned inverted = byte >> 7;
    if (j == 0) s = 2 * inverted;
    if (j == 1) s += inverted;
    if (j == s + 2) *free = inverted;
  }
  *protocolAddress = address;
  return 1;
}
