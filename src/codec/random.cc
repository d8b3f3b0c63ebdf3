// A PCG32 generator (permuted congruential, 64-bit state, 32-bit output):
// small, fast and with no bias worth noticing for draws of 1 to 8.

#include "codec/random.h"

#include <atomic>
#include <ctime>

namespace orvanel {
namespace {

const uint64_t kMultiplier = 6364136223846793005ULL;
const uint64_t kIncrement = 1442695040888963407ULL;  // any odd number

// The library runs encodings from one thread at a time. The state is still
// atomic, with relaxed loads and stores (plain moves on every target we
// build), so that a caller who breaks that rule gets repeated draws rather
// than undefined behaviour.
std::atomic<uint64_t> g_state{0};
// Set at load (constant initialization, no code runs), cleared by the
// first seeding.
std::atomic<bool> g_unseeded{true};

uint64_t Step(uint64_t state) { return state * kMultiplier + kIncrement; }

uint32_t Output(uint64_t state) {
  uint32_t xorshifted = static_cast<uint32_t>(((state >> 18) ^ state) >> 27);
  unsigned rotation = static_cast<unsigned>(state >> 59);
  return (xorshifted >> rotation) | (xorshifted << ((32 - rotation) & 31));
}

}  // namespace

void SeedCodecRandom(uint64_t seed) {
  g_state.store(Step(Step(0) + seed), std::memory_order_relaxed);
  g_unseeded.store(false, std::memory_order_relaxed);
}

void UnseedCodecRandom() { g_unseeded.store(true, std::memory_order_relaxed); }

void SeedCodecRandomOnce() {
  if (!g_unseeded.load(std::memory_order_relaxed)) return;
  SeedCodecRandom(static_cast<uint64_t>(std::time(nullptr)));
}

unsigned CodecRandomDraw(unsigned n) {
  uint64_t state = g_state.load(std::memory_order_relaxed);
  g_state.store(Step(state), std::memory_order_relaxed);
  return Output(state) % n;
}

}  // namespace orvanel
