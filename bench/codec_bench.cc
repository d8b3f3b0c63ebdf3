// The protocol address codec: one encoding, and one decoding of an encoded
// text, in ns per call. Every service a catalog adds is encoded once; every
// service a receiver reads is decoded once.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "codec/protocol_address_codec.h"
#include "codec/random.h"
#include "orvanel/ProtocolAddress.h"

namespace {

void BM_Encode(benchmark::State& state) {
  orvanel::SeedCodecRandom(1);
  char text[18];
  unsigned long address = 0x12345678;
  for (auto _ : state) {
    orvanel::EncodeProtocolAddressToCatalog(address, address & 1, text);
    benchmark::DoNotOptimize(text);
    address = address * 2654435761u + 1;
  }
}
BENCHMARK(BM_Encode);

void BM_Decode(benchmark::State& state) {
  // A spread of texts, so that the branches of the flag slot vary.
  orvanel::SeedCodecRandom(2);
  std::vector<unsigned char> texts(256 * 18);
  for (unsigned i = 0; i < 256; ++i) {
    orvanel::EncodeProtocolAddressToCatalog(i * 0x01010101u, i & 1,
                                            reinterpret_cast<char*>(&texts[i * 18]));
  }
  unsigned char work[18];
  unsigned long address = 0, free = 0;
  unsigned i = 0;
  for (auto _ : state) {
    // Decoding rewrites its text: each call gets a fresh copy.
    std::memcpy(work, &texts[(i++ & 255) * 18], 18);
    benchmark::DoNotOptimize(DecodeProtocolAddressFromCatalog(work, &address, &free));
    benchmark::DoNotOptimize(address);
  }
}
BENCHMARK(BM_Decode);

}  // namespace

BENCHMARK_MAIN();
