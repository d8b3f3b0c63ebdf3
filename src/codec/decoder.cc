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
  //
  // Without branches on the bytes: which bytes are inverted is as random as
  // the addresses, and a mispredicted branch per byte would cost more than
  // the whole decoding. An inverted byte (high bit set) has its low seven
  // bits flipped; XOR with 0x7F keeps the high bit, so it still tells.
  uint32_t address = 0;
  unsigned inverted[8];
  for (unsigned j = 0; j < 8; ++j) {
    inverted[j] = text[j] >> 7;
    const unsigned char byte = static_cast<unsigned char>(text[j] ^ (0x7Fu * inverted[j]));
    text[j] = byte;
    unsigned high = (byte >> 5) & 0x3;
    unsigned k = (byte >> 2) & 0x7;
    unsigned low = byte & 0x3;
    address |= static_cast<uint32_t>(4 * high + low) << (4 * k);
  }
  // Bytes 0 and 1 name the byte (2 to 5) whose inversion is the free flag.
  *free = inverted[2 + 2 * inverted[0] + inverted[1]];
  *protocolAddress = address;
  return 1;
}
