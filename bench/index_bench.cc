// The compound index alone: adding keys one at a time (each insert writes
// its pages before it returns), building from a list, and reading back.
// Keys per second at several sizes show whether an insert stays O(log n);
// appends in ascending order, the catalog's usual case, should cost about
// one page write each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/store_files.h"
#include "xbase/cdx/index_file.h"

namespace {

// One fixed path serves all the benchmarks here, so they must run one at a time: two runs of this
// program side by side would share the file.
std::string ScratchPath() {
  return (std::filesystem::temp_directory_path() / "orvanel-index-bench.cdx").string();
}

orvanel::TagDefinition Tag() {
  orvanel::TagDefinition tag;
  tag.name = "IDIdx";
  tag.key = "ID";
  tag.filter = ".NOT. DELETED()";
  return tag;
}

// Entry i pairs the key for i with the number i, so n = 3 gives 1, 2, 3, ascending and without
// duplicates.
std::vector<orvanel::IndexEntry> Keys(size_t n, bool shuffled) {
  std::vector<orvanel::IndexEntry> out;
  for (size_t i = 1; i <= n; ++i) {
    out.push_back({orvanel::NumericKey(double(i)), uint32_t(i)});
  }
  // The generator's seed is fixed, so every call with the same n yields the same order and
  // repeated runs insert alike.
  if (shuffled) std::shuffle(out.begin(), out.end(), std::mt19937(1));
  return out;
}

void Insert(benchmark::State& state, bool shuffled) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<orvanel::IndexEntry> keys = Keys(n, shuffled);
  for (auto _ : state) {
    orvanel_test::IndexAt index;
    // The index starts empty and is created inside the timed loop, so creation counts towards the
    // time per key.
    if (!orvanel_test::CreateIndexAt(ScratchPath(), Tag(), {}, &index).ok()) {
      state.SkipWithError("create failed");
      return;
    }
    for (const orvanel::IndexEntry& e : keys) {
      if (!index->Insert(e).ok()) {
        state.SkipWithError("insert failed");
        break;
      }
    }
    index.reset();
  }
  // Ten iterations at n = 8000 count as 80000 items, which makes the reported rate keys per
  // second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  std::filesystem::remove(ScratchPath());
}

void BM_AppendAscending(benchmark::State& state) { Insert(state, false); }
void BM_InsertRandom(benchmark::State& state) { Insert(state, true); }

void BM_Build(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  // The list is shuffled before timing starts; any ordering the build needs is timed.
  std::vector<orvanel::IndexEntry> keys = Keys(n, true);
  for (auto _ : state) {
    orvanel_test::IndexAt index;
    if (!orvanel_test::CreateIndexAt(ScratchPath(), Tag(), keys, &index).ok()) {
      state.SkipWithError("create failed");
      return;
    }
    index.reset();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  std::filesystem::remove(ScratchPath());
}

void BM_ReadAll(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  orvanel_test::IndexAt index;
  // The index is built once, before the loop, so only reading is timed.
  if (!orvanel_test::CreateIndexAt(ScratchPath(), Tag(), Keys(n, false), &index).ok()) {
    state.SkipWithError("create failed");
    return;
  }
  std::vector<orvanel::IndexEntry> all;
  for (auto _ : state) {
    if (!index->ReadAll(&all).ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(all.data());
  }
  // This index outlives the loop, so it is released before its file is removed.
  index.reset();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  std::filesystem::remove(ScratchPath());
}

BENCHMARK(BM_AppendAscending)->Arg(1000)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRandom)->Arg(1000)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAll)->Arg(65535)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
