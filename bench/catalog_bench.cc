// The cost of a catalog's life on both sides of a broadcast: creating and
// filling one (services, categories as service entries with their lookup
// lines, broadcasters, data paths), then opening and walking it with every
// service decoded. Each table is measured at 1 000 rows and at its full
// size, so that the cost per row shows whether it grows with the table.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"

namespace {

using orvanel_bench::AddRows;
using orvanel_bench::BenchDir;
using orvanel_bench::InDir;
using orvanel_bench::kBroadcasters;
using orvanel_bench::kCategories;
using orvanel_bench::kDataPaths;
using orvanel_bench::kFullBroadcasters;
using orvanel_bench::kFullCategories;
using orvanel_bench::kFullDataPaths;
using orvanel_bench::kFullServices;
using orvanel_bench::kServerID;
using orvanel_bench::kServices;
using orvanel_bench::RowsOf;
using orvanel_bench::Table;

// Walks one table, decoding every service; returns the rows seen.
int WalkRows(CXCatalog* catalog, Table table) {
  int rows = 0;
  switch (table) {
    case kServices: {
      CXCatalogSvc r;
      for (unsigned long s = catalog->GetFirst(&r); s == 1; s = catalog->GetNext(&r)) {
        r.DecodeProtocolAddress();
        benchmark::DoNotOptimize(r.GetProtocolAddress());
        ++rows;
      }
      break;
    }
    case kCategories: {
      CXCatalogCategory r;
      for (unsigned long s = catalog->GetFirst(&r); s == 1; s = catalog->GetNext(&r)) ++rows;
      break;
    }
    case kBroadcasters: {
      CXBroadcaster r;
      for (unsigned long s = catalog->GetFirst(&r); s == 1; s = catalog->GetNext(&r)) ++rows;
      break;
    }
    case kDataPaths: {
      CXDataPath r;
      for (unsigned long s = catalog->GetFirst(&r); s == 1; s = catalog->GetNext(&r)) ++rows;
      break;
    }
  }
  return rows;
}

void ReportRows(benchmark::State& state, int rows) {
  const double total = static_cast<double>(rows) * static_cast<double>(state.iterations());
  state.counters["rows/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
  state.counters["per_row"] =
      benchmark::Counter(total, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Creating a catalog and filling one table with range(1) rows.
void BM_Fill(benchmark::State& state) {
  const Table table = static_cast<Table>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  BenchDir dir("fill");
  InDir in(dir.path());
  for (auto _ : state) {
    CXCatalog catalog;
    catalog.SetServerID(kServerID);
    catalog.SetDBPath(dir.path().c_str());
    if (catalog.CreateCatalog() == 0 || !AddRows(&catalog, table, rows)) {
      state.SkipWithError("the catalog could not be filled");
      break;
    }
    catalog.CloseCatalog();
  }
  ReportRows(state, rows);
}

// A catalog of size `rows`, kept for the walks.
const std::string& FilledCatalog(int rows) {
  // Kept until the program ends, then removed.
  static std::map<int, std::unique_ptr<BenchDir>> made;
  static std::map<int, std::string> paths;
  if (made.count(rows) == 0) {
    BenchDir* dir = new BenchDir("walk" + std::to_string(rows));
    made[rows].reset(dir);
    paths[rows] = dir->path();
    InDir in(dir->path());
    CXCatalog catalog;
    catalog.SetServerID(kServerID);
    catalog.SetDBPath(dir->path().c_str());
    catalog.CreateCatalog();
    for (Table table : {kServices, kCategories, kBroadcasters, kDataPaths}) {
      AddRows(&catalog, table, RowsOf(table, rows));
    }
  }
  return paths[rows];
}

// Opening a catalog and walking one table of range(1) rows.
void BM_OpenAndWalk(benchmark::State& state) {
  const Table table = static_cast<Table>(state.range(0));
  const int rows = RowsOf(table, static_cast<int>(state.range(1)));
  const std::string& path = FilledCatalog(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    CXCatalog catalog;
    catalog.SetCatalogPath(path.c_str());
    if (catalog.OpenCatalog() != 1 || WalkRows(&catalog, table) != rows) {
      state.SkipWithError("the catalog could not be walked");
      break;
    }
    catalog.CloseCatalog();
  }
  ReportRows(state, rows);
}

// Walking one table of range(1) rows of a catalog opened once: the walk
// alone, to set beside the table store's own walk of an open table.
void BM_Walk(benchmark::State& state) {
  const Table table = static_cast<Table>(state.range(0));
  const int rows = RowsOf(table, static_cast<int>(state.range(1)));
  const std::string& path = FilledCatalog(static_cast<int>(state.range(1)));
  CXCatalog catalog;
  catalog.SetCatalogPath(path.c_str());
  if (catalog.OpenCatalog() != 1) {
    state.SkipWithError("the catalog could not be opened");
    return;
  }
  for (auto _ : state) {
    if (WalkRows(&catalog, table) != rows) {
      state.SkipWithError("the catalog could not be walked");
      break;
    }
  }
  ReportRows(state, rows);
}

// The whole road: the full catalog created and filled, then opened and
// every table walked with every service decoded.
void BM_FullCatalog(benchmark::State& state) {
  BenchDir dir("full");
  InDir in(dir.path());
  const int total = kFullServices + kFullCategories + kFullBroadcasters + kFullDataPaths;
  for (auto _ : state) {
    {
      CXCatalog sender;
      sender.SetServerID(kServerID);
      sender.SetDBPath(dir.path().c_str());
      if (sender.CreateCatalog() == 0 || !orvanel_bench::AddFullCatalog(&sender)) {
        state.SkipWithError("the catalog could not be filled");
        break;
      }
    }
    CXCatalog receiver;
    receiver.SetCatalogPath(dir.path().c_str());
    if (receiver.OpenCatalog() != 1 ||
        WalkRows(&receiver, kServices) + WalkRows(&receiver, kCategories) +
                WalkRows(&receiver, kBroadcasters) + WalkRows(&receiver, kDataPaths) !=
            total) {
      state.SkipWithError("the catalog could not be walked");
      break;
    }
  }
  ReportRows(state, total);
}

void TableSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"table", "rows"});
  b->Args({kServices, 1000})->Args({kServices, kFullServices});
  b->Args({kCategories, 1000})->Args({kCategories, kFullCategories});
  b->Args({kBroadcasters, kFullBroadcasters});
  b->Args({kDataPaths, 1000})->Args({kDataPaths, kFullDataPaths});
}

}  // namespace

BENCHMARK(BM_Fill)->Apply(TableSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndWalk)->Apply(TableSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)
    ->ArgNames({"table", "rows"})
    ->Args({kServices, kFullServices})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCatalog)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
