#include "catalog/info_file_name.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanel {
namespace {

bool NoLeadBytes(unsigned char) { return false; }

// Lead bytes of a Shift-JIS-like code page, in which the second byte of a
// character may be "\" (0x5C) or "/" is not.
bool ShiftJisLead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(InfoFileName, TakesTheTextAfterTheLastSeparatorOrDrive) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"D:\\data\\info\\sports.htm", "sports.htm"},
      {"E:readme.txt", "readme.txt"},
      {"notes", "notes"},
      {"/srv/info/a.txt", "a.txt"},
      {"a/b\\c.txt", "c.txt"},
      {"a\\b/c.txt", "c.txt"},
      {"dir\\", ""},
      {"C:", ""},
      {"", ""},
      {"ab:c", "ab:c"},
      {":x", ":x"},
      {"\\\\server\\share\\f", "f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.name, InfoFileName(c.text, NoLeadBytes)) << c.text;
    EXPECT_EQ(c.name, InfoFileName(c.text, ShiftJisLead)) << c.text;
  }
}

TEST(InfoFileName, NeverSplitsADoubleByteCharacter) {
  // 0x95 0x5C is one character whose second byte equals "\".
  const std::string name = "\x95\x5C.txt";
  EXPECT_EQ(name, InfoFileName("C:\\dir\\" + name, ShiftJisLead));
  EXPECT_EQ(name, InfoFileName(name, ShiftJisLead));
  EXPECT_EQ(".txt", InfoFileName(name, NoLeadBytes));
  // A lead byte first is no drive letter.
  EXPECT_EQ("\x81:x", InfoFileName("\x81:x", ShiftJisLead));
  // A lead byte that ends the text stands alone.
  EXPECT_EQ("b\x95", InfoFileName("a\\b\x95", ShiftJisLead));
}

TEST(CutToWidth, KeepsWholeCharactersWithinTheWidth) {
  EXPECT_EQ("abc", CutToWidth("abc", 5, NoLeadBytes));
  EXPECT_EQ("abc", CutToWidth("abc", 3, NoLeadBytes));
  EXPECT_EQ("ab", CutToWidth("abc", 2, NoLeadBytes));
  EXPECT_EQ("", CutToWidth("abc", 0, NoLeadBytes));
  EXPECT_EQ("a", CutToWidth("a\x95\x5C", 2, ShiftJisLead));
  EXPECT_EQ("a\x95\x5C", CutToWidth("a\x95\x5C"
                                    "b",
                                    3, ShiftJisLead));
  EXPECT_EQ(std::string(254, 'x'), CutToWidth(std::string(300, 'x'), 254));
}

}  // namespace
}  // namespace orvanel
