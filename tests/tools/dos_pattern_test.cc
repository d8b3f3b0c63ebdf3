#include "pkzip/dos_pattern.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using orvanel::pkzip::MatchesDosPattern;

struct PatternCase {
  const char* name;
  const char* pattern;
  bool matches;
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << "\"" << c.name << "\" ~ \"" << c.pattern << "\""; }


class DosPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DosPatternTest, MatchesAsDosWould) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(MatchesDosPattern(c.name, c.pattern), c.matches)
      << "name \"" << c.name << "\", pattern \"" << c.pattern << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DosPatternTest,
    ::testing::Values(
        // "*.*" is every file, with or without an extension.
        PatternCase{"CAT_0012.dbf", "*.*", true},
        PatternCase{"README", "*.*", true},
        PatternCase{".hidden", "*.*", true},
        PatternCase{"a.b.c", "*.*", true},
        PatternCase{"x", "*", true},
        // Letters in either case.
        PatternCase{"cat_0012.DBF", "CAT_*.dbf", true},
        PatternCase{"SVC_0012.cdx", "*.DBF", false},
        // "?" is exactly one character.
        PatternCase{"CAT_0012.dbf", "CAT_001?.dbf", true},
        PatternCase{"CAT_001.dbf", "CAT_001?.dbf", false},
        PatternCase{"CAT_00123.dbf", "CAT_001?.dbf", false},
        // Literal text must match in full.
        PatternCase{"a.dbf", "a.dbf", true},
        PatternCase{"a.dbfx", "a.dbf", false},
        PatternCase{"xa.dbf", "a.dbf", false},
        // "NAME.*" also takes NAME without extension; "*." only names
        // without one.
        PatternCase{"README", "README.*", true},
        PatternCase{"README.txt", "README.*", true},
        PatternCase{"READMEX", "README.*", false},
        PatternCase{"Makefile", "*.", true},
        PatternCase{"file.txt", "*.", false},
        // Several stars, and backtracking past a false start.
        PatternCase{"abcabcabd", "*abd", true},
        PatternCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*b", true},
        PatternCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*a*a*b", false},
        PatternCase{"", "*", true},
        PatternCase{"", "?", false}));

}  // namespace
