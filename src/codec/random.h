// The codec's pseudo-random generator: process-wide and private to the
// library. It is not the C runtime's rand(), so encoding never reseeds or
// advances the host program's own random sequence.

#ifndef ORVANEL_CODEC_RANDOM_H_
#define ORVANEL_CODEC_RANDOM_H_

#include <cstdint>

namespace orvanel {

// Seeds the generator from the calendar time in whole seconds the first
// time it is called after the library is loaded; afterwards it does
// nothing.
void SeedCodecRandomOnce();

// The next value of the generator modulo n: a number from 0 to n - 1.
// n must not be 0.
unsigned CodecRandomDraw(unsigned n);

// For tests: seeds the generator with `seed` and counts it as seeded, so
// that the next encodings repeat a known sequence.
void SeedCodecRandom(uint64_t seed);

// For tests: makes the generator unseeded again, as at load, so that the
// next SeedCodecRandomOnce seeds from the clock.
void UnseedCodecRandom();

}  // namespace orvanel

#endif  // ORVANEL_CODEC_RANDOM_H_
