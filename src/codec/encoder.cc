// Encoding a protocol address and a free flag into the 18 characters that
// the catalog stores.
//
// Every service a catalog adds is encoded once, so the encoder works on
// all eight bytes at a time, in one 64-bit word (byte n - 1 of the word is
// slot n, or nibble n - 1's byte), without a branch on the random choices:
// they are random, so such branches would be mispredicted half the time.

#include <cstdint>
#include <cstring>

#include "codec/protocol_address_codec.h"
#include "codec/random.h"
#include "codec/slot_order.h"

namespace orvanel {
namespace {

const uint64_t kLowBits = 0x0101010101010101ull;

// The sixteen random choices of one encoding, each within its range.
struct Choices {
  uint64_t inverted;      // byte k: 1 when nibble k's byte is stored inverted
  unsigned char pick[8];  // pick[j]: which of the 8 - j nibbles left fills slot 8 - j
};

// Spreads the four bytes of `four` to the low bytes of four 16-bit lanes.
inline uint64_t SpreadBytes(uint32_t four) {
  uint64_t x = four;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  return (x | x << 8) & 0x00FF00FF00FF00FFull;
}

// Byte k: nibble k's plain byte, bits 6-5 the nibble's bits 3-2, bits 4-2
// k, bits 1-0 the nibble's bits 1-0.
inline uint64_t PlainBytes(uint32_t value) {
  uint64_t x = SpreadBytes(value);
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;         // byte k: nibble k
  const uint64_t kNumbers = 0x1C1814100C080400ull;  // byte k: 4k
  return (x & (0x0C * kLowBits)) << 3 | (x & (0x03 * kLowBits)) | kNumbers;
}

// Two characters a byte, low byte first: (byte & 0xF0) | 0x01, then
// (byte & 0x0F) + 1.
inline void WriteCharacters(uint32_t four, char* out) {
  const uint64_t lanes = SpreadBytes(four);
  const uint64_t kOnes = 0x0001000100010001ull;
  const uint64_t chars = (lanes & (0xF0 * kOnes)) | kOnes | ((lanes & (0x0F * kOnes)) + kOnes) << 8;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(out, &chars, sizeof chars);
#else
  for (unsigned i = 0; i < 8; ++i) out[i] = static_cast<char>(chars >> (8 * i));
#endif
}

inline void Encode(uint32_t value, bool free, const Choices& c, char* destination) {
  // A plain byte has bit 7 clear, so inverting bits 6-0 and setting bit 7
  // is flipping all eight.
  const uint64_t scrambled = PlainBytes(value) ^ (c.inverted * 0xFF);
  uint64_t slots = SlotsInOrder(scrambled, c.pick);

  // The flag slot s + 3 (byte s + 2), s from the inversion bits of slots 1
  // and 2: flipped whole when its inversion bit is not the flag, which
  // keeps its nibble and number readable.
  const unsigned flag_byte = static_cast<unsigned>(2 * (slots >> 7 & 1) + (slots >> 15 & 1) + 2);
  const uint64_t flip = ((slots >> (8 * flag_byte + 7)) & 1) ^ (free ? 1 : 0);
  slots ^= (0xFF * flip) << (8 * flag_byte);

  uint64_t fold = slots ^ (slots >> 32);
  fold ^= fold >> 16;
  fold ^= fold >> 8;
  const unsigned check = (kProtocolAddressCheckConstant ^ fold) & 0xFF;

  WriteCharacters(static_cast<uint32_t>(slots), destination);
  WriteCharacters(static_cast<uint32_t>(slots >> 32), destination + 8);
  destination[16] = static_cast<char>((check & 0xF0) | 0x01);
  destination[17] = static_cast<char>((check & 0x0F) + 1);
}

}  // namespace

void EncodeProtocolAddressWithDraws(unsigned long address, unsigned long free, char* destination,
                                    ProtocolAddressDraw draw, void* context) {
  // The "% n" guards the indexing against a draw function that breaks its
  // contract.
  Choices c{};
  for (unsigned k = 0; k < 8; ++k)
    c.inverted |= static_cast<uint64_t>(draw(2, context) % 2) << (8 * k);
  for (unsigned j = 0; j < 8; ++j)
    c.pick[j] = static_cast<unsigned char>(draw(8 - j, context) % (8 - j));
  // unsigned long is 64 bits on some targets: the address is 32 bits.
  Encode(static_cast<uint32_t>(address), free != 0, c, destination);
}

void EncodeProtocolAddressToCatalog(unsigned long address, unsigned long free, char* destination) {
  SeedCodecRandomOnce();
  CodecRandomBytes bytes;
  // The generator's values are bytes: draw(2) is a byte's low bit, and
  // draw(n) a byte modulo n.
  Choices c;
  c.inverted = bytes.NextEight() & kLowBits;
  const uint64_t picks = bytes.NextEight();
#pragma GCC unroll 8
  for (unsigned j = 0; j < 8; ++j)
    c.pick[j] =
        static_cast<unsigned char>(static_cast<unsigned>(picks >> (8 * j) & 0xFF) % (8 - j));
  Encode(static_cast<uint32_t>(address), free != 0, c, destination);
}

}  // namespace orvanel
