// One rule for the numbers of a description: a number stands for its exact
// value, so every spelling of a whole number within its field's range is
// taken as that number (bad_input_test has the numbers refused).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

struct Spelling {
  const char* name;
  const char* json;   // as the description writes the number
  const char* value;  // as dump --json writes it
};

void PrintTo(const Spelling& s, std::ostream* os) { *os << s.name; }

class NumberSpelling : public ::testing::TestWithParam<Spelling> {};

TEST_P(NumberSpelling, IsTakenByItsValue) {
  ScratchDir scratch;
  const std::string n = GetParam().json;
  CreateAsIs("{\"server\": " + n + ", \"dataPaths\": [{\"id\": " + n + ", \"linkType\": " + n +
                 "}], \"services\": [{\"id\": 1, \"address\": " + n +
                 ", \"free\": " + (std::string(GetParam().value) == "0" ? n : "1") +
                 ", \"dataPaths\": [" + (std::string(GetParam().value) == "0" ? "1" : n) + "]}]}",
             scratch / "db", scratch.path());
  Outcome dump = RunOrvanel({"dump", "--json", scratch / "db"});
  ASSERT_EQ(0, dump.status) << dump.err;
  const std::string v = GetParam().value;
  EXPECT_NE(std::string::npos, dump.out.find("\"server\": " + v + ",")) << dump.out;
  EXPECT_NE(std::string::npos, dump.out.find("{\"id\": " + v +
                                             ", \"broadcaster\": 0, "
                                             "\"linkType\": " +
                                             v + "}"))
      << dump.out;
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, NumberSpelling,
    ::testing::Values(
        Spelling{"NegativeZero", "-0", "0"}, Spelling{"ZeroWithAFraction", "0.0", "0"},
        Spelling{"NegativeZeroExponent", "-0e5", "0"}, Spelling{"OneWithAZeroFraction", "1.0", "1"},
        Spelling{"OneAsTenthsTimesTen", "0.1e1", "1"},
        Spelling{"OneAsTenTimesATenth", "10e-1", "1"}, Spelling{"CapitalExponent", "1E2", "100"},
        Spelling{"HighestIdentifierInExponentForm", "6.5535e+4", "65535"},
        Spelling{"TrailingZerosOfAFraction", "12.000", "12"}),
    [](const ::testing::TestParamInfo<Spelling>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test
