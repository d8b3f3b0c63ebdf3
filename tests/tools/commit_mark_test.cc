// The commit mark's text: what is written reads back the same, names of any
// bytes included, and a mark cut short at any point, or damaged, is never
// taken for a whole one.

#include "fsbase/commit_mark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "fsbase/settle.h"

namespace orvanel_test {
namespace {

using orvanel::fsbase::CommitMark;

std::string TextOf(const CommitMark& mark) {
  size_t n = 0;
  char* text = mark.Text(&n);
  std::string out(text, n);
  std::free(text);
  return out;
}

CommitMark* Sample() {
  CommitMark* mark = new CommitMark;
  EXPECT_TRUE(mark->Add(".orvanel-new-7-1~CAT_0012.dbf", "CAT_0012.dbf",
                        ".orvanel-old-7-2~CAT_0012.dbf", 1234, 0xDEADBEEFu));
  // A name with a space, a "%", a line end and a byte above ASCII.
  EXPECT_TRUE(
      mark->Add("sub dir/.orvanel-new-7-3~a%b\nc\xE9", "sub dir/a%b\nc\xE9", nullptr, 0, 0));
  return mark;
}

TEST(CommitMark, ReadsBackWhatItWrote) {
  std::unique_ptr<CommitMark> mark(Sample());
  const std::string text = TextOf(*mark);
  EXPECT_EQ(std::string::npos, text.find("a%b\n")) << text;
  CommitMark read;
  ASSERT_TRUE(read.Parse(text.data(), text.size())) << text;
  ASSERT_EQ(2u, read.size());
  EXPECT_STREQ(".orvanel-new-7-1~CAT_0012.dbf", read[0].staged);
  EXPECT_STREQ("CAT_0012.dbf", read[0].target);
  EXPECT_STREQ(".orvanel-old-7-2~CAT_0012.dbf", read[0].old);
  EXPECT_EQ(1234u, read[0].size);
  EXPECT_EQ(0xDEADBEEFu, read[0].crc);
  EXPECT_STREQ("sub dir/a%b\nc\xE9", read[1].target);
  EXPECT_EQ(nullptr, read[1].old);
  EXPECT_EQ(text, TextOf(read));
}

TEST(CommitMark, ACutShortMarkIsNoMark) {
  std::unique_ptr<CommitMark> mark(Sample());
  const std::string text = TextOf(*mark);
  for (size_t n = 0; n < text.size(); ++n) {
    CommitMark read;
    EXPECT_FALSE(read.Parse(text.data(), n)) << n;
    EXPECT_EQ(0u, read.size());
  }
}

TEST(CommitMark, ADamagedMarkIsNoMark) {
  std::unique_ptr<CommitMark> mark(Sample());
  const std::string text = TextOf(*mark);
  const struct {
    std::string from, to;
  } damage[] = {
      {"end 2", "end 3"},  // a count that does not match
      {"orvanel replacement 1", "orvanel replacement 2"},
      {"1234", "12x4"},            // a size that is no number
      {"deadbeef", "deadbeef0"},   // a CRC wider than 32 bits
      {"%20", "%G0"},              // an escape of no hexadecimal digits
      {"%20", "%00"},              // a NUL in a name
      {"end 2\n", "end 2\nmore"},  // bytes after the end
  };
  for (const auto& d : damage) {
    std::string bad = text;
    const size_t at = bad.find(d.from);
    ASSERT_NE(std::string::npos, at) << d.from;
    bad.replace(at, d.from.size(), d.to);
    CommitMark read;
    EXPECT_FALSE(read.Parse(bad.data(), bad.size())) << d.to;
  }
}

TEST(Settle, TheAcceptedSignatureRecordIsTheOnlyOrvanelNameThatIsNoLeftover) {
  const struct {
    const char* name;
    bool leftover;
  } cases[] = {
      {".orvanel-accepted-0012", false},
      {".orvanel-accepted-12345", false},
      {".orvanel-accepted-abcd", false},
      {".orvanel-accepted-012", true},
      {".orvanel-accepted-0012x", true},
      {".orvanel-accepted-00AB", true},
      {".orvanel-accepted-", true},
      {".orvanel-commit-1-1", true},
      {".orvanel-new-abcdefgh", true},
      {"CAT_0012.dbf", false},
      {".orvanel", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.leftover, orvanel::fsbase::IsLeftoverName(c.name)) << c.name;
  }
}

}  // namespace
}  // namespace orvanel_test
