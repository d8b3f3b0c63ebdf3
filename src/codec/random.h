// The codec's pseudo-random generator: process-wide and private to the
// library. It is not the C runtime's rand(), so encoding never reseeds or
// advances the host program's own random sequence.
//
// A PCG32 generator (permuted congruential, 64-bit state, 32-bit output)
// whose values are bytes, four to an output, low byte first; a draw is a
// byte modulo n, without bias worth noticing for n from 1 to 8. Each use
// starts at a fresh output: a draw alone takes the low byte of one, an
// encoding the sixteen bytes of four.

#ifndef ORVANEL_CODEC_RANDOM_H_
#define ORVANEL_CODEC_RANDOM_H_

#include <atomic>
#include <cstdint>

namespace orvanel {

// Seeds the generator from the calendar time in whole seconds the first
// time it is called after the library is loaded; afterwards it does
// nothing.
void SeedCodecRandomOnce();

// The next value of the generator modulo n: a number from 0 to n - 1.
// n must not be 0. Takes one output.
unsigned CodecRandomDraw(unsigned n);

// For tests: seeds the generator with `seed` and counts it as seeded, so
// that the next encodings repeat a known sequence.
void SeedCodecRandom(uint64_t seed);

// For tests: makes the generator unseeded again, as at load, so that the
// next SeedCodecRandomOnce seeds from the clock.
void UnseedCodecRandom();

namespace codec_random {

// The library runs encodings from one thread at a time. The state is still
// atomic, with relaxed loads and stores (plain moves on every target we
// build), so that a caller who breaks that rule gets repeated draws rather
// than undefined behaviour.
extern std::atomic<uint64_t> g_state;

inline uint64_t Step(uint64_t state) {
  return state * 6364136223846793005ULL + 1442695040888963407ULL;
}

inline uint32_t Output(uint64_t state) {
  uint32_t xorshifted = static_cast<uint32_t>(((state >> 18) ^ state) >> 27);
  unsigned rotation = static_cast<unsigned>(state >> 59);
  return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

}  // namespace codec_random

// The bytes of one use of the generator, its sequence continued: the state
// is read once and written back when the object goes, so that an
// encoding's draws inline to a few instructions.
class CodecRandomBytes {
 public:
  CodecRandomBytes() : state_(codec_random::g_state.load(std::memory_order_relaxed)) {}
  ~CodecRandomBytes() { codec_random::g_state.store(state_, std::memory_order_relaxed); }
  CodecRandomBytes(const CodecRandomBytes&) = delete;
  CodecRandomBytes& operator=(const CodecRandomBytes&) = delete;

  // The next four values, in the low bytes first.
  uint32_t NextFour() {
    const uint64_t state = state_;
    state_ = codec_random::Step(state);
    return codec_random::Output(state);
  }

  // The next eight values, in the low bytes first.
  uint64_t NextEight() {
    const uint64_t first = NextFour();
    return first | static_cast<uint64_t>(NextFour()) << 32;
  }

 private:
  uint64_t state_;
};

}  // namespace orvanel

#endif  // ORVANEL_CODEC_RANDOM_H_
