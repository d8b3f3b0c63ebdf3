// Name matching as DOS and Windows directory searches do it: the posix half
// of the seam finds catalog tables with it, and pkzip.exe picks the files
// to pack with it.

#include "platform/dos_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvanel {
namespace {

struct PatternCase {
  const char* pattern;
  const char* name;
  bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << "\"" << c.name << "\" ~ \"" << c.pattern << "\"";
}

class MatchesDosPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchesDosPatternTest, MatchesAsDirectorySearchesDo) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(c.matches, MatchesDosPattern(c.pattern, c.name))
      << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchesDosPatternTest,
    ::testing::Values(
        // A table's files, whatever case the system wrote them in; the
        // prefix must start the name.
        PatternCase{"CAT_*.*", "CAT_01a2.dbf", true}, PatternCase{"CAT_*.*", "cat_01A2.DBF", true},
        PatternCase{"CAT_*.*", "CAT_01a2", true}, PatternCase{"CAT_*.*", "CAT_", true},
        PatternCase{"CAT_*.*", "CAT", false}, PatternCase{"CAT_*.*", "XCAT_01a2.dbf", false},
        PatternCase{"CAT_*.*", "SVC_01a2.dbf", false},
        // "*.*" is every name, with or without an extension.
        PatternCase{"*.*", "CAT_0012.dbf", true}, PatternCase{"*.*", "README", true},
        PatternCase{"*.*", "anything", true}, PatternCase{"*.*", ".hidden", true},
        PatternCase{"*.*", "a.b.c", true}, PatternCase{"*.*", ".", true},
        PatternCase{"*", "x", true}, PatternCase{"*", "", true},
        // Letters in either case.
        PatternCase{"*.dbf", "a.dbf", true}, PatternCase{"*.dbf", "a.dbf.bak", false},
        PatternCase{"*.dbf", "a.DBF", true}, PatternCase{"CAT_*.dbf", "cat_0012.DBF", true},
        PatternCase{"*.DBF", "SVC_0012.cdx", false}, PatternCase{"exact", "EXACT", true},
        // "?" is exactly one character.
        PatternCase{"a?c", "abc", true}, PatternCase{"a?c", "ac", false},
        PatternCase{"a?c", "abbc", false}, PatternCase{"CAT_001?.dbf", "CAT_0012.dbf", true},
        PatternCase{"CAT_001?.dbf", "CAT_001.dbf", false},
        PatternCase{"CAT_001?.dbf", "CAT_00123.dbf", false}, PatternCase{"?", "", false},
        // Literal text must match in full.
        PatternCase{"exact", "exact1", false}, PatternCase{"a.dbf", "a.dbf", true},
        PatternCase{"a.dbf", "a.dbfx", false}, PatternCase{"a.dbf", "xa.dbf", false},
        // "NAME.*" also takes NAME without extension; "*." only names
        // without one.
        PatternCase{"README.*", "README", true}, PatternCase{"README.*", "README.txt", true},
        PatternCase{"README.*", "READMEX", false}, PatternCase{"*.", "Makefile", true},
        PatternCase{"*.", "file.txt", false},
        // Several stars, and backtracking past a false start; hostile
        // patterns end quickly.
        PatternCase{"*x*y", "axxbxy", true}, PatternCase{"*x*y", "axxbx", false},
        PatternCase{"*abd", "abcabcabd", true},
        PatternCase{"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
        PatternCase{"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        PatternCase{"*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}));

}  // namespace
}  // namespace orvanel
