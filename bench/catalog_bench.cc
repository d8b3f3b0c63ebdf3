// The cost of a catalog's life on both sides of a broadcast: creating and
// filling one (services, categories as service entries with their lookup
// lines, broadcasters, data paths), then opening and walking it with every
// service decoded. Each table is measured at 1 000 rows and at its full
// size, so that the cost per row shows whether it grows with the table.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "orvanel/CXCatalog.h"

namespace fs = std::filesystem;

namespace {

const int kFullServices = 65535;
const int kFullCategories = 65535;
const int kFullBroadcasters = 256;
const int kFullDataPaths = 1024;

enum Table { kServices, kCategories, kBroadcasters, kDataPaths };

// A catalog "of size n" has n rows in each table that can hold that many.
int RowsOf(Table table, int size) {
  const int full[] = {kFullServices, kFullCategories, kFullBroadcasters, kFullDataPaths};
  return size < full[table] ? size : full[table];
}

// A directory of its own for each catalog, made the current directory
// while the catalog is created there.
class BenchDir {
 public:
  explicit BenchDir(const std::string& name)
      : path_(fs::temp_directory_path() / ("orvanel-bench-" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~BenchDir() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

class InDir {
 public:
  explicit InDir(const std::string& path) : previous_(fs::current_path()) {
    fs::current_path(path);
  }
  ~InDir() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

CXCatalogSvc ServiceRow(int i) {
  CXCatalogSvc record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetProtocolAddress(0xE0000000ul + static_cast<unsigned long>(i));
  record.SetFree(i % 2);
  record.SetDataChannel(static_cast<unsigned long>(i % 100));
  record.SetServiceType(static_cast<unsigned long>(i % 7));
  unsigned short paths[10] = {static_cast<unsigned short>(i % 1024 + 1),
                              static_cast<unsigned short>((i + 1) % 1024 + 1)};
  record.SetDataPathID(paths, sizeof paths);
  return record;
}

CXCatalogCategory CategoryRow(int i) {
  CXCatalogCategory record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetParentID(static_cast<unsigned short>(i / 16 + 1));
  record.SetSvcID(static_cast<unsigned short>(i));
  record.SetName(("Service entry " + std::to_string(i)).c_str());
  record.SetInfoFile(("C:\\catalog\\info\\entry" + std::to_string(i) + ".htm").c_str());
  return record;
}

CXBroadcaster BroadcasterRow(int i) {
  CXBroadcaster record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetAcronym(("BR" + std::to_string(i)).c_str());
  return record;
}

CXDataPath DataPathRow(int i) {
  CXDataPath record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetBroadcasterID(static_cast<unsigned short>(i % kFullBroadcasters + 1));
  record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(i % 4 + 1));
  return record;
}

// Adds rows 1..rows to one table; false when an add fails.
bool AddRows(CXCatalog* catalog, Table table, int rows) {
  for (int i = 1; i <= rows; ++i) {
    unsigned long result = 0;
    switch (table) {
      case kServices: {
        CXCatalogSvc r = ServiceRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kCategories: {
        CXCatalogCategory r = CategoryRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kBroadcasters: {
        CXBroadcaster r = BroadcasterRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kDataPaths: {
        CXDataPath r = DataPathRow(i);
        result = catalog->Add(&r);
        break;
      }
    }
    if (result != 1) return false;
  }
  return true;
}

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
    catalog.SetServerID(0x01A2);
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
    catalog.SetServerID(0x01A2);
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

// The whole road: the full catalog created and filled, then opened and
// every table walked with every service decoded.
void BM_FullCatalog(benchmark::State& state) {
  BenchDir dir("full");
  InDir in(dir.path());
  const int total = kFullServices + kFullCategories + kFullBroadcasters + kFullDataPaths;
  for (auto _ : state) {
    {
      CXCatalog sender;
      sender.SetServerID(0x01A2);
      sender.SetDBPath(dir.path().c_str());
      if (sender.CreateCatalog() == 0 || !AddRows(&sender, kServices, kFullServices) ||
          !AddRows(&sender, kCategories, kFullCategories) ||
          !AddRows(&sender, kBroadcasters, kFullBroadcasters) ||
          !AddRows(&sender, kDataPaths, kFullDataPaths)) {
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

void WalkSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"table", "rows"});
  b->Args({kServices, 1000})->Args({kServices, kFullServices});
  b->Args({kCategories, 1000})->Args({kCategories, kFullCategories});
  b->Args({kBroadcasters, kFullBroadcasters});
  b->Args({kDataPaths, 1000})->Args({kDataPaths, kFullDataPaths});
}

}  // namespace

BENCHMARK(BM_Fill)->Apply(TableSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenAndWalk)->Apply(WalkSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullCatalog)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
