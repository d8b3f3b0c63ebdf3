/*
 * Checks the conversions between values and the fixed-width, blank-padded bytes of a field, in
 * both directions, without opening a table. The formatting tests hand each function a buffer
 * filled with '#', so that untouched bytes can be told from written ones and a refusal can be
 * shown to write nothing. The reading tests pass pointer and length, as fields carry no
 * terminating NUL. Three readers are covered, and they differ in what they do with bytes that are
 * no number: refuse, take fill as zero, or read as far as possible.
 */
#include "xbase/dbf/field_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanel {
namespace {

// The sign is kept apart from the magnitude, so that the full 64-bit range can be tested as well
// as a negative zero.
struct WholeCase {
  bool negative;
  uint64_t magnitude;
  size_t width;
  size_t decimals;
  const char* expected;  // null: refused
};

TEST(FieldValueTest, WholeNumbersAreRightAlignedOrRefused) {
  // The width includes the sign, the point and the decimals. With two decimals -5 becomes "-5.00"
  // and just fills five bytes, while -10 would need six and is refused. A value that does not fit
  // is never cut, since the remaining digits would read as another number.
  const WholeCase cases[] = {
      {false, 1, 5, 0, "    1"},
      {false, 0, 5, 0, "    0"},
      {false, 99999, 5, 0, "99999"},
      {false, 100000, 5, 0, nullptr},
      {true, 5, 5, 0, "   -5"},
      {true, 9999, 5, 0, "-9999"},
      {true, 10000, 5, 0, nullptr},
      {true, 0, 3, 0, "  0"},  // no "-0"
      {false, 7, 1, 0, "7"},
      {false, 10, 1, 0, nullptr},
      {false, 5, 6, 2, "  5.00"},
      {true, 5, 5, 2, "-5.00"},
      {true, 10, 5, 2, nullptr},
      {false, UINT64_MAX, 20, 0, "18446744073709551615"},
      {false, UINT64_MAX, 19, 0, nullptr},
      {false, 10000000000000000000ull, 20, 0, "10000000000000000000"},
      {false, 9999999999999999999ull, 19, 0, "9999999999999999999"},
      {true, 999999999999999999ull, 19, 0, "-999999999999999999"},
      {false, 123456, 10, 0, "    123456"},
      {false, 1234567, 10, 0, "   1234567"},
      {true, 1234567, 8, 0, "-1234567"},
      {true, 1, 1, 0, nullptr},
      {false, 0, 0, 0, nullptr},
      // Every width of the blank fill, around the sizes it is done in.
      {false, 4, 2, 0, " 4"},
      {true, 4, 3, 0, " -4"},
      {false, 42, 4, 0, "  42"},
      {false, 42, 7, 0, "     42"},
      {true, 1203, 8, 0, "   -1203"},
      {false, 1203, 9, 0, "     1203"},
      {false, 987654321, 16, 0, "       987654321"},
      {false, 987654321, 17, 0, "        987654321"},
      {true, 100, 20, 0, "                -100"},
      {false, 5, 40, 0, "                                       5"},
  };
  for (const WholeCase& c : cases) {
    // In the zero-width case the string is empty and `&out[0]` points at its terminator, so the
    // function must refuse without writing there.
    std::string out(c.width, '#');
    bool ok = FormatWholeNumber(c.negative, c.magnitude, c.width, c.decimals, &out[0]);
    SCOPED_TRACE(std::to_string(c.magnitude) + " in " + std::to_string(c.width));
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(std::string(c.width, '#'), out) << "refusal wrote";
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(c.expected, out);
    }
  }
}

struct TextCase {
  const char* text;
  size_t width;
  size_t decimals;
  const char* expected;  // null: refused
};

TEST(FieldValueTest, NumberTextsAreRoundedAndCheckedForFit) {
  // Rounding works on the decimal digits, and halves go away from zero: 2.5 gives 3 and -2.5 gives
  // -3. The fit is judged after rounding, so 9.995 becomes 10.00 and needs five bytes. The sign is
  // dropped when the result is zero, as for -0.004. Blank text is accepted and gives a blank
  // field, and the text of twenty nines is kept although it exceeds 64 bits.
  const TextCase cases[] = {
      {"42", 5, 0, "   42"},
      {"  42  ", 5, 0, "   42"},
      {"+42", 5, 0, "   42"},
      {"-42", 5, 0, "  -42"},
      {"007", 5, 0, "    7"},
      {"", 5, 0, "     "},
      {"   ", 5, 0, "     "},
      {"12.345", 6, 2, " 12.35"},
      {"12.344", 6, 2, " 12.34"},
      {"-0.004", 6, 2, "  0.00"},
      {".5", 6, 2, "  0.50"},
      {"9.994", 4, 2, "9.99"},
      {"9.995", 4, 2, nullptr},  // rounds to 10.00: five characters
      {"9.995", 6, 2, " 10.00"},
      {"2.5", 5, 0, "    3"},
      {"-2.5", 5, 0, "   -3"},
      {"123456", 5, 0, nullptr},
      {"12a", 5, 0, nullptr},
      {"1 2", 5, 0, nullptr},
      {"-", 5, 0, nullptr},
      {".", 5, 0, nullptr},
      {"1e3", 5, 0, nullptr},
      {"0x10", 5, 0, nullptr},
      {"99999999999999999999", 20, 0, "99999999999999999999"},
  };
  for (const TextCase& c : cases) {
    std::string out(c.width, '#');
    bool ok = FormatNumberText(c.text, c.width, c.decimals, &out[0]);
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(std::string(c.width, '#'), out);
    } else {
      EXPECT_TRUE(ok);
      EXPECT_EQ(c.expected, out);
    }
  }
}

// The two texts differ in where the excess lies. 5000 digits before the point can never fit in 20
// bytes, whereas 5000 after it are rounded away: 1.5555... to three decimals is 1.556, with 15
// blanks in front.
TEST(FieldValueTest, HugeDigitStringsAreRefusedWithoutOverrun) {
  std::string digits(5000, '9');
  std::string frac = "1." + std::string(5000, '5');
  std::string out(20, '#');
  EXPECT_FALSE(FormatNumberText(digits.c_str(), 20, 0, &out[0]));
  EXPECT_TRUE(FormatNumberText(frac.c_str(), 20, 3, &out[0]));
  EXPECT_EQ("               1.556", out);
}

TEST(FieldValueTest, CharacterFieldsAreCutAndPadded) {
  // The formatter writes exactly the field's width and no NUL, so the results are turned into
  // strings with an explicit length.
  char out[6];
  FormatCharacter("abc", 5, out);
  EXPECT_EQ("abc  ", std::string(out, 5));
  FormatCharacter("abcdefgh", 5, out);
  EXPECT_EQ("abcde", std::string(out, 5));
  FormatCharacter("", 5, out);
  EXPECT_EQ("     ", std::string(out, 5));

  // A text whose length is given: every length around the sizes it is
  // copied in, shorter and longer than the field, with no NUL after it.
  const std::string source = "abcdefghijklmnopqrst";
  // The source has 20 letters, so widths 5 and 12 see both padding and cutting, while width 30 is
  // always padded.
  for (size_t width : {5u, 12u, 30u}) {
    for (size_t length = 0; length <= source.size(); ++length) {
      SCOPED_TRACE(std::to_string(length) + " bytes in " + std::to_string(width));
      std::string expected = source.substr(0, std::min(length, width));
      expected.resize(width, ' ');
      // One byte more than the field, to catch a write past its end.
      std::string field(width + 1, '#');
      std::vector<char> text(source.begin(), source.begin() + length);  // no NUL
      // Passing the width as `from` says that the whole field may hold old content, so everything
      // after the text has to be blanked.
      FormatCharacterOver(text.data(), length, width, width, &field[0]);
      EXPECT_EQ(expected + "#", field);
      std::string by_nul(width + 1, '#');
      FormatCharacter(source.substr(0, length).c_str(), width, &by_nul[0]);
      EXPECT_EQ(expected + "#", by_nul);
      // Over a field that holds something up to `from` and blanks after.
      for (size_t up_to : {size_t{0}, length / 2, length, width}) {
        // `from` tells how far old content reaches; the bytes after it must already be blank. With
        // width 12, length 4 and `from` 12, the four letters replace the first z's and the other
        // eight must turn blank. The return value is the number of text bytes stored, 4 here.
        const size_t from = std::min(up_to, width);
        std::string over = std::string(from, 'z') + std::string(width - from, ' ') + "#";
        EXPECT_EQ(std::min(length, width),
                  FormatCharacterOver(text.data(), length, width, from, &over[0]));
        EXPECT_EQ(expected + "#", over) << "over " << from;
      }
    }
  }

  // A number put into a character field is left-aligned. Unlike a text it is refused when too
  // long: 123456 is not cut to 12345.
  EXPECT_TRUE(FormatNumberAsCharacter(true, 12, 5, out));
  EXPECT_EQ("-12  ", std::string(out, 5));
  EXPECT_FALSE(FormatNumberAsCharacter(false, 123456, 5, out));
}

// The flag says whether leading blanks go as well, as they must for right-aligned numbers: "   42"
// gives begin 3 and length 2. For an all-blank field only the zero length is checked, not where it
// begins.
TEST(FieldValueTest, TrimmingKeepsLeadingBlanksOfTexts) {
  size_t begin = 0, length = 0;
  TrimField("  ab  ", 6, false, &begin, &length);
  EXPECT_EQ(0u, begin);
  EXPECT_EQ(4u, length);
  TrimField("   42", 5, true, &begin, &length);
  EXPECT_EQ(3u, begin);
  EXPECT_EQ(2u, length);
  TrimField("     ", 5, true, &begin, &length);
  EXPECT_EQ(0u, length);
}

// Padding is skipped a word and more at a time: every place where a text
// can end in a field of every width must trim as a byte at a time does.
TEST(FieldValueTest, TrimmingFindsTheEndOfTheTextWhereverItFalls) {
  for (size_t width = 1; width <= 255; ++width) {
    for (size_t text = 0; text <= width; ++text) {
      std::string field(width, ' ');
      // Puts blanks inside the text at 1, 4, 7 and so on, so the search must not stop at the first
      // blank it meets. The text may also end in one: five bytes give "x xx ", whose true end is
      // 4. That is why the expected end is searched for below and not taken from `text`.
      for (size_t k = 0; k < text; ++k) field[k] = k % 3 == 1 ? ' ' : 'x';
      size_t end = width;
      while (end > 0 && field[end - 1] == ' ') --end;
      size_t begin = 0, length = 0;
      TrimField(field.data(), width, false, &begin, &length);
      ASSERT_EQ(0u, begin) << width << " " << text;
      ASSERT_EQ(end, length) << width << " " << text;
    }
  }
}

// The sign and magnitude are compared only when `ok` is true; in refused cases they are
// placeholders.
struct ParseCase {
  const char* field;
  bool ok;
  bool negative;
  uint64_t magnitude;
};

TEST(FieldValueTest, StrictReadingRefusesWhatIsNoNumber) {
  // A blank field reads as zero, but a field of asterisks is refused. Decimals are cut and not
  // rounded, so 4.75 gives 4, and -0 comes back without its sign. The last two cases lie on either
  // side of the 64-bit limit.
  const ParseCase cases[] = {
      {"   42", true, false, 42},
      {"     ", true, false, 0},
      {"  -42", true, true, 42},
      {"   -0", true, false, 0},
      {" 4.75", true, false, 4},
      {"42   ", true, false, 42},
      {"*****", false, false, 0},
      {"  4 2", false, false, 0},
      {"    -", false, false, 0},
      {"  1x2", false, false, 0},
      {"18446744073709551615", true, false, UINT64_MAX},
      {"18446744073709551616", false, false, 0},
  };
  for (const ParseCase& c : cases) {
    bool negative = false;
    uint64_t magnitude = 0;
    std::string field = c.field;
    SCOPED_TRACE(field);
    EXPECT_EQ(c.ok, ParseWholeNumber(field.data(), field.size(), &negative, &magnitude));
    if (c.ok) {
      EXPECT_EQ(c.negative, negative);
      EXPECT_EQ(c.magnitude, magnitude);
    }
  }
}

// The catalog's reading: the digits-only fields take a short way, which
// must agree with the general grammar on both sides of where it stops.
TEST(FieldValueTest, ThirtyTwoBitReadingTakesFillAsZeroAndRefusesWhatDoesNotFit) {
  // The limits depend on the sign: up to 4294967295 without one, but only to 2147483648 after a
  // minus. Asterisks count as blanks here, while the strict reader above refuses them. Leading
  // zeros add length but no value, so a field of 20 digits can still be 42.
  const ParseCase cases[] = {
      {"   42", true, false, 42},
      {"     ", true, false, 0},
      {"  -42", true, true, 42},
      {" 4.75", true, false, 4},
      {"*****", true, false, 0},
      {" ** *", true, false, 0},
      {"  1x2", false, false, 0},
      {"    -", false, false, 0},
      {"4294967295", true, false, 4294967295u},
      {"4294967296", false, false, 0},
      {"-2147483648", true, true, 2147483648u},
      {"-2147483649", false, false, 0},
      {"999999999", true, false, 999999999u},  // nine digits: the short way
      {"  999999999", true, false, 999999999u},
      {"0000000042", true, false, 42},  // ten: the general grammar
      {"0000000000000000042", true, false, 42},
      {"00000000000000000042", true, false, 42},
      {"99999999999999999999", false, false, 0},
  };
  for (const ParseCase& c : cases) {
    bool negative = false;
    uint32_t magnitude = 0;
    std::string field = c.field;
    SCOPED_TRACE(field);
    EXPECT_EQ(c.ok, ReadWholeNumber32(field.data(), field.size(), &negative, &magnitude));
    if (c.ok) {
      EXPECT_EQ(c.negative, negative);
      EXPECT_EQ(c.magnitude, magnitude);
    }
  }
}

TEST(FieldValueTest, LenientReadingFollowsEngines) {
  // Reading stops at the first byte that cannot continue the number, so "12x34" gives 12 and
  // "1.2.3" gives 1.2. Fifteen digits always fit a double exactly. 9007199254740993 is 2^53 + 1,
  // which no double holds, so the result must be rounded just as the literal beside it is.
  const struct {
    const char* field;
    double value;
  } cases[] = {
      {"    1", 1.0},
      {"     ", 0.0},
      {"*****", 0.0},
      {"  -5 ", -5.0},
      {" 0.50", 0.5},
      {"12x34", 12.0},
      {"   -0", 0.0},
      {"1.2.3", 1.2},
      {"  +7 ", 7.0},
      // Whole numbers short enough to be exact, and longer ones.
      {"999999999999999", 999999999999999.0},
      {"-00012", -12.0},
      {"   +0", 0.0},
      {"12345678901234567", 12345678901234567.0},
      {"-9007199254740993", -9007199254740993.0},
      {"12345", 12345.0},
      {"1234 ", 1234.0},
      {"000000000000007", 7.0},
      {"9999999999999999", 9999999999999999.0},
      {"  123456789012345", 123456789012345.0},
  };
  for (const auto& c : cases) {
    std::string field = c.field;
    SCOPED_TRACE(field);
    double v = NumericFieldValue(field.data(), field.size());
    EXPECT_EQ(c.value, v);
    // The comparison above cannot see this, because -0.0 equals 0.0; only the sign bit tells them
    // apart.
    EXPECT_FALSE(std::signbit(v) && v == 0.0) << "negative zero";
  }
}

}  // namespace
}  // namespace orvanel
