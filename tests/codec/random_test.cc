// The codec's generator: draws within range, every value reachable, and
// seeds that repeat.

#include "codec/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(CodecRandom, DrawsCoverZeroToNMinusOne) {
  orvanel::SeedCodecRandom(1);
  for (unsigned n = 1; n <= 8; ++n) {
    std::vector<int> seen(n, 0);
    for (int i = 0; i < 4000; ++i) {
      unsigned value = orvanel::CodecRandomDraw(n);
      ASSERT_LT(value, n);
      ++seen[value];
    }
    // Roughly even: each value near 4000 / n.
    for (unsigned v = 0; v < n; ++v)
      EXPECT_GT(seen[v], 4000 / static_cast<int>(n) / 2) << n << " " << v;
  }
}

TEST(CodecRandom, SeedDeterminesTheSequence) {
  auto sequence = [](uint64_t seed) {
    orvanel::SeedCodecRandom(seed);
    std::vector<unsigned> values;
    for (int i = 0; i < 32; ++i) values.push_back(orvanel::CodecRandomDraw(8));
    return values;
  };
  EXPECT_EQ(sequence(7), sequence(7));
  EXPECT_NE(sequence(7), sequence(8));
  // Neighbouring clock seconds give unrelated sequences.
  EXPECT_NE(sequence(1700000000), sequence(1700000001));
}

}  // namespace
