// The sending half of the protocol address codec, and the format both
// halves share. The receiving half is DecodeProtocolAddressFromCatalog in
// orvanel/ProtocolAddress.h.
//
// An encoded protocol address is 18 characters that carry a 32-bit protocol
// address and a free flag:
//
// - Nibble k of the address (bits 4k to 4k+3, k = 0 to 7) travels in a
//   byte of its own: bits 6-5 hold the nibble's bits 3-2, bits 4-2 hold k,
//   bits 1-0 hold the nibble's bits 1-0. Bit 7 set means bits 6-0 are
//   stored inverted; each byte is inverted or not at random.
// - The eight bytes fill slots 1 to 8 in a random order. The free flag is
//   the inversion bit of slot s + 3, where s = 2 * (inversion bit of slot 1)
//   + (inversion bit of slot 2).
// - A ninth byte, the check byte, is kProtocolAddressCheckConstant XOR the
//   eight bytes as stored.
// - Each of the nine bytes becomes two characters: (byte & 0xF0) | 0x01,
//   then (byte & 0x0F) + 1. No character is 0, so the text survives
//   NUL-terminated string handling and the catalog's text field.
//
// Encoding the same values twice gives, in general, different texts; each
// decodes to the same address and flag.

#ifndef ORVANEL_CODEC_PROTOCOL_ADDRESS_CODEC_H_
#define ORVANEL_CODEC_PROTOCOL_ADDRESS_CODEC_H_

#include <cstddef>

namespace orvanel {

// Part of the catalog format: every stored text depends on it, and a text
// made with another value fails its check (except by chance). Never change
// it.
const unsigned char kProtocolAddressCheckConstant = 0xB7;

// Characters of an encoded protocol address (no terminator).
const size_t kEncodedProtocolAddressLength = 18;

// Writes exactly 18 characters, no terminator, for the low 32 bits of
// `address` and the free flag (`free` != 0 counts as set). The first
// encoding in the process seeds the codec's generator from the clock.
// Cannot fail.
void EncodeProtocolAddressToCatalog(unsigned long address, unsigned long free, char* destination);

// The random choices of one encoding: returns a number from 0 to n - 1.
using ProtocolAddressDraw = unsigned (*)(unsigned n, void* context);

// The encoder with its sixteen random choices taken from `draw`, in this
// order: draw(2) eight times (the inversion of nibbles 0 to 7), then
// draw(8), draw(7), ... draw(1) (which remaining nibble fills slot 8, 7,
// ... 1). EncodeProtocolAddressToCatalog is this with the codec's own
// generator; tests give scripted choices. Does not seed anything.
void EncodeProtocolAddressWithDraws(unsigned long address, unsigned long free, char* destination,
                                    ProtocolAddressDraw draw, void* context);

}  // namespace orvanel

#endif  // ORVANEL_CODEC_PROTOCOL_ADDRESS_CODEC_H_
