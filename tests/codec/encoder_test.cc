// The encoder: texts for given random choices, the character form, round
// trips through the decoder, the flag slot, and the generator's seeding.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "codec/protocol_address_codec.h"
#include "codec/random.h"
#include "codec_test_util.h"
#include "orvanel/ProtocolAddress.h"

namespace {

using orvanel_test::Bytes;
using orvanel_test::BytesOf;
using orvanel_test::Encode;
using orvanel_test::Hex;
using orvanel_test::Text;

// Hands out scripted choices and records what was asked.
struct Script {
  std::vector<unsigned> answers;
  std::vector<unsigned> asked;
  static unsigned Draw(unsigned n, void* context) {
    Script* script = static_cast<Script*>(context);
    unsigned answer = script->answers.at(script->asked.size());
    script->asked.push_back(n);
    return answer;
  }
};

TEST(Encoder, ScriptedChoicesGiveKnownTexts) {
  struct Case {
    unsigned long address, free;
    std::vector<unsigned> answers;  // eight inversions, then slots 8 to 1
    Text text;
  };
  const Case cases[] = {
      {0x12345678,
       1,
       {1, 0, 1, 1, 0, 0, 1, 0, 3, 0, 5, 1, 2, 0, 1, 0},
       {0x31, 0x01, 0xE1, 0x06, 0x21, 0x08, 0xE1, 0x09, 0xD1, 0x06, 0x11, 0x0E, 0xB1, 0x10, 0xD1,
        0x03, 0x01, 0x09}},
      // No inversion, every slot takes the first remaining nibble: slot 8
      // holds nibble 0, slot 1 nibble 7; the check byte is the constant.
      {0xFFFFFFFF,
       0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       {0x71, 0x10, 0x71, 0x0C, 0x71, 0x08, 0x71, 0x04, 0x61, 0x10, 0x61, 0x0C, 0x61, 0x08, 0x61,
        0x04, 0xB1, 0x08}},
      // Everything inverted, every slot takes the last remaining nibble:
      // slot 1 holds nibble 0; the flag slot is 6.
      {0,
       1,
       {1, 1, 1, 1, 1, 1, 1, 1, 7, 6, 5, 4, 3, 2, 1, 0},
       {0xF1, 0x10, 0xF1, 0x0C, 0xF1, 0x08, 0xF1, 0x04, 0xE1, 0x10, 0xE1, 0x0C, 0xE1, 0x08, 0xE1,
        0x04, 0xB1, 0x08}},
  };
  const std::vector<unsigned> kAskedOrder = {2, 2, 2, 2, 2, 2, 2, 2, 8, 7, 6, 5, 4, 3, 2, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address);
    Script script{c.answers, {}};
    unsigned char out[20];
    std::memset(out, 'x', sizeof out);
    orvanel::EncodeProtocolAddressWithDraws(c.address, c.free, reinterpret_cast<char*>(out),
                                            &Script::Draw, &script);
    EXPECT_EQ(kAskedOrder, script.asked);
    EXPECT_EQ(Hex(c.text.data(), 18), Hex(out, 18));
    // Exactly 18 characters: no terminator, nothing behind.
    EXPECT_EQ('x', out[18]);
    EXPECT_EQ('x', out[19]);
  }
}

// The encoding written out step by step, one byte at a time, as the
// format describes it: what the encoder's word-at-a-time form must match
// for every choice.
Text EncodeStepByStep(uint32_t value, bool free, const std::vector<unsigned>& answers) {
  unsigned char scrambled[8];
  for (unsigned k = 0; k < 8; ++k) {
    unsigned nibble = (value >> (4 * k)) & 0xF;
    unsigned char plain = static_cast<unsigned char>(32 * (nibble / 4) + 4 * k + nibble % 4);
    scrambled[k] = answers[k] == 1 ? static_cast<unsigned char>(0x80 | (plain ^ 0x7F)) : plain;
  }
  std::vector<unsigned> left = {0, 1, 2, 3, 4, 5, 6, 7};
  std::array<unsigned char, 8> slots{};
  for (unsigned n = 8; n >= 1; --n) {
    unsigned i = answers[8 + (8 - n)];
    slots[n - 1] = scrambled[left[i]];
    left.erase(left.begin() + i);
  }
  unsigned s = 2 * (slots[0] >> 7) + (slots[1] >> 7);
  unsigned char& flagged = slots[s + 2];
  if ((flagged >> 7) != (free ? 1u : 0u)) flagged ^= 0xFF;
  return orvanel_test::TextOf(slots);
}

TEST(Encoder, MatchesTheStepByStepEncodingForRandomChoices) {
  std::mt19937 random(2026);
  for (int round = 0; round < 20000; ++round) {
    std::vector<unsigned> answers;
    for (int k = 0; k < 8; ++k) answers.push_back(random() % 2);
    for (unsigned n = 8; n >= 1; --n) answers.push_back(random() % n);
    const uint32_t value = static_cast<uint32_t>(random());
    const bool free = random() % 2 == 1;
    Script script{answers, {}};
    Text text{};
    orvanel::EncodeProtocolAddressWithDraws(value, free, reinterpret_cast<char*>(text.data()),
                                            &Script::Draw, &script);
    ASSERT_EQ(Hex(EncodeStepByStep(value, free, answers).data(), 18), Hex(text.data(), 18))
        << std::hex << value << " free " << free << " round " << std::dec << round;
  }
}

// The library's own choices reach every outcome: each nibble in each slot,
// each slot plain and inverted (slots 3 to 6 carry the flag, so only the
// others are free to be either).
TEST(Encoder, GeneratorChoicesReachEverySlotAndInversion) {
  orvanel::SeedCodecRandom(424242);
  int placed[8][8] = {};
  int inverted[8] = {};
  const int kRounds = 8000;
  for (int round = 0; round < kRounds; ++round) {
    Bytes bytes = BytesOf(Encode(0x76543210, 0));
    for (int slot = 0; slot < 8; ++slot) {
      unsigned char plain = bytes[slot] & 0x80 ? bytes[slot] ^ 0x7F : bytes[slot];
      ++placed[slot][(plain >> 2) & 7];
      inverted[slot] += bytes[slot] >> 7;
    }
  }
  for (int slot = 0; slot < 8; ++slot) {
    for (int number = 0; number < 8; ++number)
      EXPECT_GT(placed[slot][number], kRounds / 8 / 2)
          << "slot " << slot + 1 << " nibble " << number;
    if (slot < 2 || slot > 5) {
      EXPECT_GT(inverted[slot], kRounds / 4) << "slot " << slot + 1;
      EXPECT_LT(inverted[slot], kRounds * 3 / 4) << "slot " << slot + 1;
    }
  }
}

// What every text the encoder writes must satisfy, and what decoding it
// must give back.
void CheckEncoding(unsigned long address, unsigned long free, const Text& text) {
  for (int i = 0; i < 18; ++i) {
    ASSERT_NE(0, text[i]) << i;
    if (i % 2 == 0) {
      ASSERT_EQ(0x01, text[i] & 0x0F) << i;
    } else {
      ASSERT_GE(text[i], 1) << i;
      ASSERT_LE(text[i], 16) << i;
    }
  }
  // With the inversion undone, the eight slots carry each nibble number once.
  Bytes bytes = BytesOf(text);
  std::set<unsigned> numbers;
  for (int j = 0; j < 8; ++j) {
    unsigned char plain = bytes[j] & 0x80 ? bytes[j] ^ 0x7F : bytes[j];
    numbers.insert((plain >> 2) & 7);
  }
  ASSERT_EQ(8u, numbers.size());

  Text decoded = text;
  unsigned long decoded_address = 0xDEAD, decoded_free = 0xBEEF;
  ASSERT_EQ(1u, DecodeProtocolAddressFromCatalog(decoded.data(), &decoded_address, &decoded_free));
  ASSERT_EQ(address & 0xFFFFFFFFul, decoded_address);
  ASSERT_EQ(free != 0 ? 1u : 0u, decoded_free);
}

TEST(Encoder, RoundTripsOverManyAddressesAndFlags) {
  orvanel::SeedCodecRandom(20240501);
  std::mt19937 random(77);
  std::vector<unsigned long> addresses = {0,          1,          0xF,       0x80000000,
                                          0x7FFFFFFF, 0xFFFFFFFF, 0x12345678};
  for (int i = 0; i < 5000; ++i) addresses.push_back(random());
  const unsigned long kFrees[] = {0, 1, 2, 0x80000000, 0xFFFFFFFF};
  for (unsigned long address : addresses) {
    for (unsigned long free : kFrees) {
      SCOPED_TRACE(::testing::Message() << std::hex << address << " free " << free);
      CheckEncoding(address, free, Encode(address, free));
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(Encoder, UsesTheLow32BitsOfTheAddress) {
  if (sizeof(unsigned long) < 8) GTEST_SKIP() << "unsigned long is 32 bits";
  orvanel::SeedCodecRandom(5);
  const unsigned long kWide = static_cast<unsigned long>(0xABCDull << 32 | 0x12345678ull);
  CheckEncoding(kWide, 1, Encode(kWide, 1));
}

TEST(Encoder, FlagSlotMovesOverSlotsThreeToSix) {
  orvanel::SeedCodecRandom(99);
  for (unsigned long free : {0ul, 1ul}) {
    SCOPED_TRACE(free);
    std::set<Text> texts;
    std::set<int> flag_slots;
    for (int i = 0; i < 400; ++i) {
      Text text = Encode(0xC0FFEE42, free);
      CheckEncoding(0xC0FFEE42, free, text);
      texts.insert(text);
      Bytes bytes = BytesOf(text);
      int slot = 2 * (bytes[0] >> 7) + (bytes[1] >> 7) + 3;
      flag_slots.insert(slot);
      ASSERT_EQ(free, static_cast<unsigned long>(bytes[slot - 1] >> 7));
    }
    EXPECT_EQ((std::set<int>{3, 4, 5, 6}), flag_slots);
    EXPECT_GT(texts.size(), 390u);
  }
}

TEST(Encoder, FirstEncodingSeedsFromTheClockOnce) {
  orvanel::UnseedCodecRandom();
  const time_t before = std::time(nullptr);
  const Text first = Encode(0x01020304, 1);
  const Text second = Encode(0x01020304, 1);
  const time_t after = std::time(nullptr);
  // Seeding again for the second encoding would repeat the first.
  EXPECT_NE(first, second);

  bool found = false;
  for (time_t t = before; t <= after && !found; ++t) {
    orvanel::SeedCodecRandom(static_cast<uint64_t>(t));
    Text a = Encode(0x01020304, 1);
    Text b = Encode(0x01020304, 1);
    found = a == first && b == second;
  }
  EXPECT_TRUE(found) << "the encodings do not follow a seed of the clock";
}

TEST(Encoder, LeavesTheRuntimeRandomSequenceAlone) {
  std::srand(4242);
  std::vector<int> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(std::rand());

  std::srand(4242);
  std::vector<int> seen;
  seen.push_back(std::rand());
  orvanel::UnseedCodecRandom();  // so that seeding happens in between
  for (int i = 0; i < 5; ++i) {
    Encode(0x5555AAAA, static_cast<unsigned long>(i));
    seen.push_back(std::rand());
  }
  EXPECT_EQ(expected, seen);
}

}  // namespace
