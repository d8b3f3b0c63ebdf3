/*
 * Checks the filter on archive entry names, which returns null for a name it accepts and otherwise
 * the text of its reason. Accepted names run through one loop, while each refused name is a case
 * of its own, paired with the exact reason expected. Many accepted names are near misses of
 * refused ones, so the two lists together mark where each rule stops.
 */
#include "sfx/entry_name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using orvanel::sfx::CheckEntryName;

// Passes the length along, so a NUL inside the name is checked too instead of ending it.
const char* Check(const std::string& name) { return CheckEntryName(name.data(), name.size()); }

TEST(EntryNameTest, AcceptsRelativeNames) {
  // "..x" only begins with dots, "com10" and "lpt" are not a port with a single digit, and one
  // trailing slash marks a directory where two would leave an empty part.
  for (const char* name :
       {"CAT_0012.dbf", "dir/", "dir/sub/file.txt", "a.b.c", "..x", "x..", "a/..b/c",
        "name with blanks.txt", "CONSOLE.txt", "com10", "lpt", "caf\xc3\xa9.txt"}) {
    EXPECT_EQ(Check(name), nullptr) << name;
  }
}

struct RefusedCase {
  std::string name;
  const char* why;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << "\"" << c.name << "\""; }

class EntryNameRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(EntryNameRefusedTest, RefusesWithReason) {
  const char* why = Check(GetParam().name);
  ASSERT_NE(why, nullptr) << GetParam().name;
  EXPECT_STREQ(why, GetParam().why) << GetParam().name;
}

// Where a name breaks several rules, the expected reason fixes which one wins: "C:\x" is reported
// for its colon and "..\x" for its backslash. "a/.." is refused although it would resolve to the
// target itself, so a ".." part is never weighed against the parts before it. The name with a NUL
// needs its length of 3, or the string would end after "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryNameRefusedTest,
    ::testing::Values(
        RefusedCase{"", "is empty"}, RefusedCase{"/etc/passwd", "is an absolute path"},
        RefusedCase{"/", "is an absolute path"}, RefusedCase{"\\x", "holds a backslash"},
        RefusedCase{"..\\x", "holds a backslash"}, RefusedCase{"a\\..\\..\\x", "holds a backslash"},
        RefusedCase{"C:\\x", "holds a drive letter or stream name (\":\")"},
        RefusedCase{"C:x", "holds a drive letter or stream name (\":\")"},
        RefusedCase{"file.txt:stream", "holds a drive letter or stream name (\":\")"},
        RefusedCase{"../x", "climbs out of the target directory"},
        RefusedCase{"..", "climbs out of the target directory"},
        RefusedCase{"../", "climbs out of the target directory"},
        RefusedCase{"a/../../x", "climbs out of the target directory"},
        RefusedCase{"a/..", "climbs out of the target directory"},
        RefusedCase{".../x", "climbs out of the target directory"},
        RefusedCase{".. /x", "climbs out of the target directory"},
        RefusedCase{"./x", "has a part made only of dots and blanks"},
        RefusedCase{"a/ /b", "has a part made only of dots and blanks"},
        RefusedCase{"a//b", "has an empty part"}, RefusedCase{"a/b//", "has an empty part"},
        RefusedCase{std::string("a\0b", 3), "holds a control character"},
        RefusedCase{"a\nb", "holds a control character"},
        RefusedCase{"a\x7f", "holds a control character"},
        RefusedCase{"a?b", "holds a character Windows forbids in names"},
        RefusedCase{"a*", "holds a character Windows forbids in names"},
        RefusedCase{"a<b>", "holds a character Windows forbids in names"},
        RefusedCase{"a|b", "holds a character Windows forbids in names"},
        RefusedCase{"a\"b", "holds a character Windows forbids in names"},
        RefusedCase{"NUL", "names a Windows device"},
        RefusedCase{"nul.txt", "names a Windows device"},
        RefusedCase{"dir/Con", "names a Windows device"},
        RefusedCase{"aux .dbf", "names a Windows device"},
        RefusedCase{"COM1", "names a Windows device"},
        RefusedCase{"lpt9.log", "names a Windows device"},
        RefusedCase{"CONOUT$", "names a Windows device"}));

}  // namespace
