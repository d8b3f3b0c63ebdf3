// Decoding the 18 characters of an encoded protocol address, in place.
//
// A walk of a catalog decodes every service it reads, so the decoder works
// as the encoder does: on the eight slot bytes at once, in one 64-bit word
// (byte j of the word is slot j + 1), with one load of the characters, one
// store of what it leaves in their place and no branch on the bytes.

#include <cstdint>
#include <cstring>

#include "codec/protocol_address_codec.h"
#include "orvanel/ProtocolAddress.h"

namespace {

const uint64_t kLowBits = 0x0101010101010101ull;
const uint64_t kHighBits = 0x8080808080808080ull;

// Eight characters as one word, the first in the low byte, and back.
inline uint64_t LoadEight(const unsigned char* p) {
  uint64_t v = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(&v, p, sizeof v);
#else
  for (unsigned i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
#endif
  return v;
}

inline void StoreEight(unsigned char* p, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(p, &v, sizeof v);
#else
  for (unsigned i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
#endif
}

// Four bytes from eight characters: byte j is (character 2j - 1) OR
// (character 2j + 1 - 1), each subtraction modulo 256 within its own byte
// (a character 0 counts as 0xFF), so no borrow crosses into the next.
inline uint64_t FourBytes(uint64_t characters) {
  const uint64_t less_one = ((characters | kHighBits) - kLowBits) ^ (~characters & kHighBits);
  uint64_t x = (less_one | less_one >> 8) & 0x00FF00FF00FF00FFull;
  x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
  return (x | x >> 16) & 0x00000000FFFFFFFFull;
}

}  // namespace

extern "C" ORVANEL_API unsigned long DecodeProtocolAddressFromCatalog(
    unsigned char* text, unsigned long* protocolAddress, unsigned long* free) {
  if (text == nullptr || protocolAddress == nullptr || free == nullptr) {
    return 0;
  }

  // Nine bytes from eighteen characters; the text keeps them in its first
  // nine places and zeros in the other nine.
  const uint64_t stored = FourBytes(LoadEight(text)) | FourBytes(LoadEight(text + 8)) << 32;
  const unsigned char check_byte = static_cast<unsigned char>((text[16] - 1u) | (text[17] - 1u));
  StoreEight(text, stored);
  text[8] = check_byte;
  std::memset(text + 9, 0, orvanel::kEncodedProtocolAddressLength - 9);
  *protocolAddress = 0;

  uint64_t fold = stored ^ (stored >> 32);
  fold ^= fold >> 16;
  fold ^= fold >> 8;
  if (((orvanel::kProtocolAddressCheckConstant ^ fold) & 0xFF) != check_byte) return 0;

  // An inverted byte (high bit set) has its low seven bits flipped; XOR
  // with 0x7F keeps the high bit, so it still tells, and the text keeps
  // the bytes so.
  const uint64_t inverted = (stored >> 7) & kLowBits;
  const uint64_t bytes = stored ^ (inverted * 0x7F);
  StoreEight(text, bytes);

  // Nibble numbers are not required to be distinct: bytes that carry the
  // same number are OR-ed at its place, and a number no byte carries
  // leaves its nibble 0.
  // Byte j: its nibble, and 4k, the place of nibble k in the address
  // (bits 4-2 of the byte are k).
  const uint64_t nibbles = ((bytes >> 3) & (0x0C * kLowBits)) | (bytes & (0x03 * kLowBits));
  const uint64_t places = bytes & (0x1C * kLowBits);
  uint32_t part[8];
  for (unsigned j = 0; j < 8; ++j) {
    part[j] = static_cast<uint32_t>(nibbles >> (8 * j) & 0xF) << (places >> (8 * j) & 0x1F);
  }
  const uint32_t address =
      ((part[0] | part[1]) | (part[2] | part[3])) | ((part[4] | part[5]) | (part[6] | part[7]));
  // Slots 1 and 2 name the slot (3 to 6) whose inversion is the free flag.
  const unsigned flag_byte = static_cast<unsigned>(2 + 2 * (inverted & 1) + (inverted >> 8 & 1));
  *free = static_cast<unsigned long>(inverted >> (8 * flag_byte) & 1);
  *protocolAddress = address;
  return 1;
}
