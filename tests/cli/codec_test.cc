// encode and decode: the codec by hand, as 36 hex digits.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "orvanel_run.h"

namespace orvanel_test {
namespace {

// Runs the encode and decode commands through RunOrvanel and judges them by exit status and
// printed text. Each round trip hands the digits printed by encode to decode, and the expected
// line pins the address as decimal, hexadecimal and dotted quad. The other tests leave out --free,
// spoil the check byte, and give values that must be refused as usage errors.
struct RoundTrip {
  std::string address;  // as given to encode
  std::string free;
  // The first line only; the test builds the second from `free`.
  std::string decoded;  // what decode prints
};

// gtest finds this by argument-dependent lookup and prints it for a failing case in place of the
// raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.address << " free " << c.free; }

class CodecRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(CodecRoundTrip, DecodeGivesBackWhatWasEncoded) {
  const RoundTrip& c = GetParam();
  Outcome encoded = RunOrvanel({"encode", c.address, "--free", c.free});
  ASSERT_EQ(0, encoded.status) << encoded.err;
  // 36 digits and one closing character, which the substr below drops.
  ASSERT_EQ(37u, encoded.out.size()) << encoded.out;
  std::string hex = encoded.out.substr(0, 36);
  EXPECT_EQ(std::string::npos, hex.find_first_not_of("0123456789abcdef")) << hex;

  Outcome decoded = RunOrvanel({"decode", hex});
  EXPECT_EQ(0, decoded.status) << decoded.err;
  EXPECT_EQ(c.decoded + "\nfree " + c.free + "\n", decoded.out);
  EXPECT_EQ("", decoded.err);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, CodecRoundTrip,
    ::testing::Values(RoundTrip{"0", "0", "address 0 0x00000000 0.0.0.0"},
                      RoundTrip{"0", "1", "address 0 0x00000000 0.0.0.0"},
                      RoundTrip{"4294967295", "1", "address 4294967295 0xffffffff 255.255.255.255"},
                      RoundTrip{"0xFFFFFFFF", "0", "address 4294967295 0xffffffff 255.255.255.255"},
                      RoundTrip{"239.1.2.3", "1", "address 4009820675 0xef010203 239.1.2.3"},
                      RoundTrip{"239.192.0.10", "0", "address 4022337546 0xefc0000a 239.192.0.10"},
                      RoundTrip{"1", "0", "address 1 0x00000001 0.0.0.1"}));

TEST(Codec, FreeDefaultsToSet) {
  Outcome encoded = RunOrvanel({"encode", "7"});
  ASSERT_EQ(0, encoded.status);
  Outcome decoded = RunOrvanel({"decode", encoded.out.substr(0, 36)});
  EXPECT_EQ("address 7 0x00000007 0.0.0.7\nfree 1\n", decoded.out);
}

TEST(Codec, TextFailingItsCheckIsAFailure) {
  Outcome encoded = RunOrvanel({"encode", "239.1.2.3"});
  ASSERT_EQ(0, encoded.status);
  // The last character carries the low half of the check byte; any other
  // value of it breaks the check.
  std::string hex = encoded.out.substr(0, 36);
  // Overwrites the last two digits. If they are already "01", writing "01" would leave the text
  // intact and decode would accept it, so "02" goes in instead.
  hex.replace(34, 2, hex.substr(34, 2) == "01" ? "02" : "01");
  EXPECT_TRUE(FailsWith(RunOrvanel({"decode", hex}), 1, "fails its check"));
}

// Values that are not addresses or encoded texts are usage errors that
// name the value.
INSTANTIATE_TEST_SUITE_P(
    Codec, UsageError,
    ::testing::Values(UsageCase{{"encode", "256.1.2.3"}, "\"256.1.2.3\" is not a dotted quad"},
                      UsageCase{{"encode", "1.2.3"}, "\"1.2.3\" is not a dotted quad"},
                      UsageCase{{"encode", "4294967296"}, "4294967296 is out of range"},
                      UsageCase{{"encode", "-1"}, "unknown option -1"},
                      UsageCase{{"encode", "ten"}, "\"ten\" is not a number"},
                      UsageCase{{"decode", "0123"}, "is not 36 hexadecimal digits"},
                      UsageCase{{"decode", std::string(35, '1') + "g"},
                                "is not 36 hexadecimal digits"},
                      UsageCase{{"decode", std::string(38, '1')}, "is not 36 hexadecimal digits"}));

}  // namespace
}  // namespace orvanel_test
