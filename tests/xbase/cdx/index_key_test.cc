// Key forms: numeric values as order-preserving eight bytes, character
// values blank padded or cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "xbase/cdx/index_file.h"

namespace {

// Checks the two functions that turn values into index keys, NumericKey and CharacterKey, against
// exact bytes. Numeric keys are also compared with each other, because the index orders keys by
// their bytes. Hex makes a key readable in a failure message and comparable with the table.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Taken as unsigned, since a negative char would index in front of the digits.
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// A positive double gets its sign bit flipped: 1 is 3F F0 and becomes BF F0. A negative one has
// all bits inverted: -1 is BF F0 and becomes 40 0F FF. Negative zero must give the key of zero, or
// two equal values would have different keys.
TEST(NumericKey, MatchesTheFormatTable) {
  struct Case {
    double value;
    const char* bytes;
  } cases[] = {
      {-2, "3F FF FF FF FF FF FF FF"},  {-1, "40 0F FF FF FF FF FF FF"},
      {0, "80 00 00 00 00 00 00 00"},   {-0.0, "80 00 00 00 00 00 00 00"},
      {0.5, "BF E0 00 00 00 00 00 00"}, {1, "BF F0 00 00 00 00 00 00"},
      {2, "C0 00 00 00 00 00 00 00"},   {3, "C0 08 00 00 00 00 00 00"},
      {10, "C0 24 00 00 00 00 00 00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(orvanel::NumericKey(c.value)), c.bytes) << "value " << c.value;
  }
}

TEST(NumericKey, ByteOrderIsNumericOrder) {
  std::vector<double> values = {-1e300,
                                -65536,
                                -2.5,
                                -1,
                                -0.5,
                                -1e-300,
                                0,
                                1e-300,
                                0.25,
                                1,
                                2,
                                8192,
                                8193,
                                65535,
                                65536,
                                99999,
                                1e15,
                                1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  // Sorted first because the infinities stand at the end of the list. Comparing neighbours then
  // covers every pair, and the strict comparison also rules out equal keys.
  std::sort(values.begin(), values.end());
  for (size_t i = 1; i < values.size(); ++i) {
    EXPECT_LT(orvanel::NumericKey(values[i - 1]), orvanel::NumericKey(values[i]))
        << values[i - 1] << " vs " << values[i];
  }
}

TEST(CharacterKey, PadsWithBlanksOrCuts) {
  struct Case {
    const char* text;
    uint16_t key_length;
    const char* key;
  } cases[] = {
      {"AB", 5, "AB   "},
      {"ABCDEF", 4, "ABCD"},
      {"", 3, "   "},
      {"XYZ", 3, "XYZ"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(orvanel::CharacterKey(c.text, std::string(c.text).size(), c.key_length), c.key);
  }
  // Raw bytes, including ones above 7F, are kept as they are.
  std::string raw("\xE9\x00z", 3);
  // Three bytes with a zero in the middle gain one blank. Both sides carry explicit lengths, so
  // the zero does not end the text.
  EXPECT_EQ(orvanel::CharacterKey(raw.data(), raw.size(), 4), std::string("\xE9\x00z ", 4));
}

}  // namespace
