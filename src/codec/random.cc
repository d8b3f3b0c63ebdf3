// The generator's process-wide state and its seeding.

#include "codec/random.h"

#include <ctime>

namespace orvanel {

namespace codec_random {
std::atomic<uint64_t> g_state{0};
}  // namespace codec_random

namespace {
// Set at load (constant initialization: no code runs), cleared by the first
// seeding.
std::atomic<bool> g_unseeded{true};
}  // namespace

void SeedCodecRandom(uint64_t seed) {
  codec_random::g_state.store(codec_random::Step(codec_random::Step(0) + seed),
                              std::memory_order_relaxed);
  g_unseeded.store(false, std::memory_order_relaxed);
}

void UnseedCodecRandom() { g_unseeded.store(true, std::memory_order_relaxed); }

void SeedCodecRandomOnce() {
  if (!g_unseeded.load(std::memory_order_relaxed)) return;
  SeedCodecRandom(static_cast<uint64_t>(std::time(nullptr)));
}

unsigned CodecRandomDraw(unsigned n) { return (CodecRandomBytes().NextFour() & 0xFF) % n; }

}  // namespace orvanel
