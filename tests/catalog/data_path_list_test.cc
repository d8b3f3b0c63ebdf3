/*
 * Checks the two directions of the data path list, identifiers to comma text and text to
 * identifiers, first each by its own table of cases and then chained. Cases list just the entries
 * that matter; Text and Padded fill the rest with zeros up to kDataPathListEntries.
 */
#include "catalog/data_path_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace orvanel {
namespace {

typedef std::vector<unsigned short> List;

List Parse(const char* text) {
  unsigned short ids[kDataPathListEntries];
  for (unsigned short& id : ids) id = 0xAAAA;  // must all be overwritten
  ParseDataPathList(text, ids);
  return List(ids, ids + kDataPathListEntries);
}

List Padded(List entries) {
  entries.resize(kDataPathListEntries, 0);
  return entries;
}

// Entries past kDataPathListEntries are dropped. The returned length must leave out the
// terminator; ten times 65535 gives the longest text, 60 characters.
std::string Text(const List& entries) {
  unsigned short ids[kDataPathListEntries] = {};
  for (size_t i = 0; i < entries.size() && i < kDataPathListEntries; ++i) ids[i] = entries[i];
  char text[kDataPathListTextSize];
  const int length = DataPathListText(ids, text);
  EXPECT_EQ(std::strlen(text), static_cast<size_t>(length));
  return text;
}

TEST(DataPathListText, EachIdentifierUpToTheFirstZeroFollowedByAComma) {
  const struct {
    List ids;
    const char* text;
  } cases[] = {
      {{3, 17}, "3,17,"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "1,2,3,4,5,6,7,8,9,10,"},
      {{}, ""},
      {{0, 5}, ""},
      {{5, 0, 7}, "5,"},
      {{65535, 1}, "65535,1,"},
      // Each size of entry, at both of its ends.
      {{9, 10, 99, 100, 999, 1000, 9999, 10000, 10001, 60409},
       "9,10,99,100,999,1000,9999,10000,10001,60409,"},
      {{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535},
       "65535,65535,65535,65535,65535,65535,65535,65535,65535,65535,"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, Text(c.ids)) << c.text;
  }
}

TEST(ParseDataPathList, ReadsPiecesBetweenCommas) {
  // An empty piece is skipped, but one without a number takes an entry as 0, so "4,,x,9" gives 4,
  // 0, 9. Numbers keep their low 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. The literal
  // with \x0e is split because the 7 would otherwise join the hex escape.
  const struct {
    const char* text;
    List ids;
  } cases[] = {
      {"3,17,", {3, 17}},
      {"", {}},
      {"4,,x,9", {4, 0, 9}},
      {",,,5,,", {5}},
      {"1,2,3,4,5,6,7,8,9,10,11,12,", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {" 12,\t+7,-1,", {12, 7, 65535}},
      // White space is blank and the codes 9 to 13, not those beside them.
      {"\n\v\f\r8,\b9,\x0e"
       "7",
       {8, 0, 0}},
      {"12abc,3", {12, 3}},
      {" ,3", {0, 3}},
      {"- 4,5", {0, 5}},
      {"65535,65536,70000,", {65535, 0, 4464}},
      {"123456789012345678901,2", {27701, 2}},
      {"7", {7}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Padded(c.ids), Parse(c.text)) << '"' << c.text << '"';
  }
}

TEST(ParseDataPathList, ReadsBackEveryWrittenList) {
  const List lists[] = {{},
                        {1},
                        {3, 17},
                        {65535, 0, 9},
                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                        {9, 8, 7, 6, 5, 4, 3, 2, 1, 65535}};
  for (const List& list : lists) {
    List expected = list;
    // Writing stops at the first zero, so the expectation is cut there too: {65535, 0, 9} comes
    // back as 65535 and zeros. The resize also ends this loop.
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] == 0) expected.resize(i);
    }
    EXPECT_EQ(Padded(expected), Parse(Text(list).c_str()));
  }
}

}  // namespace
}  // namespace orvanel
