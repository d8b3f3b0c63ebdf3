// Encoding a protocol address and a free flag into the 18 characters that
// the catalog stores.

#include <cstdint>

#include "codec/protocol_address_codec.h"
#include "codec/random.h"

namespace orvanel {
namespace {

// The byte that carries nibble `k` of value `nibble`, inverted or not.
unsigned char ScrambledByte(unsigned k, unsigned nibble, bool inverted) {
  unsigned char plain =
      static_cast<unsigned char>(32 * (nibble / 4) + 4 * k + nibble % 4);
  return inverted ? static_cast<unsigned char>(0x80 | (plain ^ 0x7F)) : plain;
}

// One encoding; draw(n) gives a number from 0 to n - 1. A template, so that
// with the library's generator the loops unroll and every n is a constant.
template <class Draw>
inline void Encode(unsigned long address, unsigned long free,
                   char* destination, Draw& draw) {
  // unsigned long is 64 bits on some targets: the address is 32 bits.
  const uint32_t value = static_cast<uint32_t>(address);

  unsigned char scrambled[8];
#pragma GCC unroll 8
  for (unsigned k = 0; k < 8; ++k) {
    bool inverted = draw(2) % 2 == 1;
    scrambled[k] = ScrambledByte(k, (value >> (4 * k)) & 0xF, inverted);
  }

  // Slots are filled from the last: slot n takes a nibble drawn from the n
  // that remain. (The "% n" only guards the indexing against a draw
  // function that breaks its contract.) The nibbles not yet placed lie
  // four bits each, in order: entry i is taken out with two masks, without
  // branching on i (the draws are random, so branches on them would be
  // mispredicted half the time) and without moving the entries after it
  // one by one.
  uint32_t remaining = 0x76543210u;
  unsigned char slot[9];  // slot[1] to slot[8]
#pragma GCC unroll 8
  for (unsigned n = 8; n >= 1; --n) {
    unsigned i = draw(n) % n;
    slot[n] = scrambled[(remaining >> (4 * i)) & 0xFu];
    const uint32_t below = (1u << (4 * i)) - 1;  // i < 8: the shift stays below 32
    remaining = (remaining & below) | ((remaining >> 4) & ~below);
  }

  const unsigned char flag = free != 0 ? 0x80 : 0x00;
  unsigned char bytes[9];
  unsigned char check = kProtocolAddressCheckConstant;
  unsigned s = 0;
  for (unsigned n = 1; n <= 8; ++n) {
    unsigned char byte = slot[n];
    if (n == 1) s = 2 * (byte >> 7);
    if (n == 2) s += byte >> 7;
    // Flipping all eight bits sets the inversion bit to the flag and keeps
    // the nibble readable: bits 6-0 are inverted along with it.
    unsigned flip = (n == s + 3) & ((byte ^ flag) >> 7);
    byte = static_cast<unsigned char>(byte ^ (0xFF * flip));
    bytes[n - 1] = byte;
    check ^= byte;
  }
  bytes[8] = check;

  for (unsigned j = 0; j < 9; ++j) {
    destination[2 * j] = static_cast<char>((bytes[j] & 0xF0) | 0x01);
    destination[2 * j + 1] = static_cast<char>((bytes[j] & 0x0F) + 1);
  }
}

}  // namespace

void EncodeProtocolAddressWithDraws(unsigned long address, unsigned long free,
                                    char* destination, ProtocolAddressDraw draw,
                                    void* context) {
  auto scripted = [draw, context](unsigned n) { return draw(n, context); };
  Encode(address, free, destination, scripted);
}

void EncodeProtocolAddressToCatalog(unsigned long address, unsigned long free,
                                    char* destination) {
  SeedCodecRandomOnce();
  CodecRandomDraws draws;
  Encode(address, free, destination, draws);
}

}  // namespace orvanel
