// The decoder: texts it accepts, texts whose check fails, hand-made texts
// that pass the check, and what it leaves in the text it decodes in place.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/protocol_address_codec.h"
#include "codec_test_util.h"
#include "orvanel/ProtocolAddress.h"

namespace {

using orvanel_test::Bytes;
using orvanel_test::BytesOf;
using orvanel_test::Hex;
using orvanel_test::Text;
using orvanel_test::TextOf;

// Written by the encoder for 0x12345678 with the free flag set (see the
// encoder's tests for the choices behind it).
const Text kEncoded = {0x31, 0x01, 0xE1, 0x06, 0x21, 0x08, 0xE1, 0x09, 0xD1,
                       0x06, 0x11, 0x0E, 0xB1, 0x10, 0xD1, 0x03, 0x01, 0x09};

struct Decoded {
  unsigned long result, address, free;
  Text text;
};

Decoded Decode(const Text& text, unsigned long address = 0xDEAD, unsigned long free = 7) {
  Decoded out{0, address, free, text};
  out.result = DecodeProtocolAddressFromCatalog(out.text.data(), &out.address, &out.free);
  return out;
}

TEST(Decoder, KnownTextAndTheByteFormItLeaves) {
  Decoded d = Decode(kEncoded);
  EXPECT_EQ(1u, d.result);
  EXPECT_EQ(0x12345678u, d.address);
  EXPECT_EQ(1u, d.free);
  // Bytes 0 to 7 with the inversion undone (bit 7 kept), the check byte,
  // then nine zeros.
  Bytes bytes = BytesOf(kEncoded);
  Text expected{};
  for (int j = 0; j < 8; ++j) expected[j] = bytes[j] & 0x80 ? bytes[j] ^ 0x7F : bytes[j];
  expected[8] = bytes[8];
  EXPECT_EQ(Hex(expected.data(), 18), Hex(d.text.data(), 18));
}

TEST(Decoder, MismatchingCheckFailsAndKeepsTheFreeFlag) {
  struct Case {
    const char* what;
    int position;  // character changed
    unsigned char value;
  };
  const Case cases[] = {
      {"check byte, low half", 17, 0x0A},
      {"check byte, high half", 16, 0x11},
      {"a slot byte", 5, 0x07},
      {"a zero character", 3, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Text text = kEncoded;
    text[c.position] = c.value;
    Decoded d = Decode(text, 0xDEAD, 7);
    EXPECT_EQ(0u, d.result);
    EXPECT_EQ(0u, d.address);
    EXPECT_EQ(7u, d.free);
    // The nine bytes of the first decoding step, then nine zeros.
    Text expected{};
    for (int j = 0; j < 9; ++j)
      expected[j] = static_cast<unsigned char>((text[2 * j] - 1) | (text[2 * j + 1] - 1));
    EXPECT_EQ(Hex(expected.data(), 18), Hex(d.text.data(), 18));
  }
}

TEST(Decoder, EmptyOrForeignTextsFail) {
  Text zeros{};  // a new service record's text
  Text letters;
  std::memcpy(letters.data(), "ABCDEFGHIJKLMNOPQR", 18);
  for (const Text& text : {zeros, letters}) {
    Decoded d = Decode(text, 0xDEAD, 0);
    EXPECT_EQ(0u, d.result);
    EXPECT_EQ(0u, d.address);
    EXPECT_EQ(0u, d.free);
    for (int i = 9; i < 18; ++i) EXPECT_EQ(0, d.text[i]) << i;
  }
}

TEST(Decoder, RepeatedNibbleNumbersAreOredAndTheMissingOneIsZero) {
  // Nibble number 6 appears twice (values 9 and 4), number 7 never. Slot 3
  // (the flag slot, as slots 1 and 2 are plain) and slot 7 are inverted.
  const std::array<unsigned char, 8> kSlots = {
      0x21,                  // nibble 0 = 0x5
      0x46,                  // nibble 1 = 0xA
      0x80 | (0x0B ^ 0x7F),  // nibble 2 = 0x3, inverted: free flag 1
      0x59,                  // nibble 6 = 0x9
      0x38,                  // nibble 6 = 0x4
      0x6C,                  // nibble 3 = 0xC
      0x80 | (0x11 ^ 0x7F),  // nibble 4 = 0x1, inverted
      0x77,                  // nibble 5 = 0xF
  };
  Decoded d = Decode(TextOf(kSlots));
  EXPECT_EQ(1u, d.result);
  EXPECT_EQ(0x0DF1C3A5u, d.address);
  EXPECT_EQ(1u, d.free);
}

TEST(Decoder, FlagSlotIsChosenByTheFirstTwoSlots) {
  // Eight plain bytes of address 0; then slots 1 and 2 inverted as the row
  // says, and only the flag slot of that choice inverted besides.
  struct Case {
    bool invert1, invert2;
    int flag_slot;
  };
  const Case cases[] = {{false, false, 3}, {false, true, 4}, {true, false, 5}, {true, true, 6}};
  for (const Case& c : cases) {
    for (int inverted = 3; inverted <= 6; ++inverted) {
      std::array<unsigned char, 8> slots;
      for (int j = 0; j < 8; ++j) slots[j] = static_cast<unsigned char>(4 * j);
      auto invert = [&](int slot) {
        slots[slot - 1] = static_cast<unsigned char>(0x80 | (slots[slot - 1] ^ 0x7F));
      };
      if (c.invert1) invert(1);
      if (c.invert2) invert(2);
      invert(inverted);
      Decoded d = Decode(TextOf(slots));
      ASSERT_EQ(1u, d.result);
      EXPECT_EQ(0u, d.address);
      EXPECT_EQ(inverted == c.flag_slot ? 1u : 0u, d.free)
          << "flag slot " << c.flag_slot << ", inverted slot " << inverted;
    }
  }
}

TEST(Decoder, ReadsExactlyEighteenCharacters) {
  // Characters past the 18th are neither read nor changed, whatever they
  // are.
  for (unsigned char tail : {0x00, 0x5A, 0xFF}) {
    std::vector<unsigned char> buffer(40, tail);
    std::memcpy(buffer.data(), kEncoded.data(), 18);
    unsigned long address = 0, free = 0;
    EXPECT_EQ(1u, DecodeProtocolAddressFromCatalog(buffer.data(), &address, &free));
    EXPECT_EQ(0x12345678u, address);
    EXPECT_EQ(1u, free);
    for (size_t i = 18; i < buffer.size(); ++i) ASSERT_EQ(tail, buffer[i]) << i;
  }
}

TEST(Decoder, DoesNotExamineTheCharacterForm) {
  // Each byte split differently over its two characters: the decoder ORs
  // (first - 1) with (second - 1), so these decode like the well-formed
  // text. A character 0 counts as 0xFF, and the decoder reads on past it.
  Bytes bytes = BytesOf(kEncoded);
  Text odd{};
  for (int j = 0; j < 9; ++j) {
    odd[2 * j] = static_cast<unsigned char>(bytes[j] + 1);  // 0 for 0xFF
    odd[2 * j + 1] = 0x01;
  }
  Decoded well = Decode(kEncoded);
  Decoded d = Decode(odd);
  EXPECT_EQ(1u, d.result);
  EXPECT_EQ(well.address, d.address);
  EXPECT_EQ(well.free, d.free);
  EXPECT_EQ(Hex(well.text.data(), 18), Hex(d.text.data(), 18));

  // A byte 0xFF written as two zero characters.
  std::array<unsigned char, 8> slots = {0xFF, 0x04, 0x08, 0x0C, 0x10, 0x14, 0x18, 0x1C};
  Text with_zeros = TextOf(slots);
  with_zeros[0] = 0x00;
  with_zeros[1] = 0x00;
  d = Decode(with_zeros);
  EXPECT_EQ(1u, d.result);
  EXPECT_EQ(0u, d.address);  // 0xFF is nibble 0 = 0, inverted
}

// The decoding written out step by step, one byte at a time, as the
// format describes it: what the decoder must give for every text (the
// address is 0 unless the check passes).
Decoded StepByStep(const Text& text, unsigned long free) {
  Decoded out{0, 0, free, {}};
  unsigned char bytes[9];
  for (int j = 0; j < 9; ++j) {
    bytes[j] = static_cast<unsigned char>((text[2 * j] - 1) | (text[2 * j + 1] - 1));
  }
  for (int j = 0; j < 9; ++j) out.text[j] = bytes[j];
  unsigned char check = orvanel::kProtocolAddressCheckConstant;
  for (int j = 0; j < 8; ++j) check ^= bytes[j];
  if (check != bytes[8]) return out;
  int inverted[8];
  uint32_t value = 0;
  for (int j = 0; j < 8; ++j) {
    inverted[j] = bytes[j] >> 7;
    const unsigned char byte = inverted[j] ? static_cast<unsigned char>(bytes[j] ^ 0x7F) : bytes[j];
    out.text[j] = byte;
    const unsigned nibble = ((byte >> 5) & 0x3) * 4 + (byte & 0x3);
    value |= static_cast<uint32_t>(nibble) << (4 * ((byte >> 2) & 0x7));
  }
  out.result = 1;
  out.address = value;
  out.free = static_cast<unsigned long>(inverted[2 + 2 * inverted[0] + inverted[1]]);
  return out;
}

TEST(Decoder, GivesWhatTheStepByStepDecodingGivesForAnyText) {
  // Texts that pass their check (eight random slot bytes closed by their
  // check byte) and texts of random characters, 0 and 0xFF among them.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<unsigned char>(seed >> 16);
  };
  int passed = 0;
  for (int round = 0; round < 20000; ++round) {
    Text text;
    if (round % 2 == 0) {
      std::array<unsigned char, 8> slots;
      for (unsigned char& slot : slots) slot = next();
      text = TextOf(slots);
    } else {
      for (unsigned char& c : text)
        c = round % 3 == 0 ? static_cast<unsigned char>(next() & 0x81) : next();
    }
    const Decoded want = StepByStep(text, 7);
    const Decoded got = Decode(text, 0xDEAD, 7);
    ASSERT_EQ(want.result, got.result) << Hex(text.data(), 18);
    ASSERT_EQ(want.address, got.address) << Hex(text.data(), 18);
    ASSERT_EQ(want.free, got.free) << Hex(text.data(), 18);
    ASSERT_EQ(Hex(want.text.data(), 18), Hex(got.text.data(), 18)) << Hex(text.data(), 18);
    passed += static_cast<int>(got.result);
  }
  EXPECT_GE(passed, 10000) << "every well-formed text passes";
}

TEST(Decoder, NullArgumentsAreRefusedWithoutTouchingAnything) {
  Text text = kEncoded;
  unsigned long address = 5, free = 6;
  EXPECT_EQ(0u, DecodeProtocolAddressFromCatalog(nullptr, &address, &free));
  EXPECT_EQ(0u, DecodeProtocolAddressFromCatalog(text.data(), nullptr, &free));
  EXPECT_EQ(0u, DecodeProtocolAddressFromCatalog(text.data(), &address, nullptr));
  EXPECT_EQ(5u, address);
  EXPECT_EQ(6u, free);
  EXPECT_EQ(kEncoded, text);
}

}  // namespace
