// What `orvanel check` costs on the full benchmark catalog, beside what it
// is held to: one open of the catalog and one walk of every table with
// every service decoded, the least a reader of the whole catalog does.
// check runs as the operator runs it, as a program of its own.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"
#include "support/bench_tools.h"

namespace {

using orvanel_bench::BenchDir;

// The full catalog with its svclut.txt, made once and kept until the
// program ends.
const std::string& FullCatalog() {
  static std::unique_ptr<BenchDir> dir;
  static std::string path;
  if (!dir) {
    dir.reset(new BenchDir("check"));
    path = dir->path();
    orvanel_bench::InDir in(path);
    CXCatalog catalog;
    catalog.SetServerID(orvanel_bench::kServerID);
    catalog.SetDBPath(path.c_str());
    if (catalog.CreateCatalog() == 0 || !orvanel_bench::AddFullCatalog(&catalog)) path.clear();
  }
  return path;
}

template <typename Record>
long Rows(CXCatalog* catalog) {
  long rows = 0;
  Record record;
  for (unsigned long s = catalog->GetFirst(&record); s == 1; s = catalog->GetNext(&record)) {
    ++rows;
  }
  return rows;
}

long ServiceRowsDecoded(CXCatalog* catalog) {
  long rows = 0;
  CXCatalogSvc record;
  for (unsigned long s = catalog->GetFirst(&record); s == 1; s = catalog->GetNext(&record)) {
    record.DecodeProtocolAddress();
    benchmark::DoNotOptimize(record.GetProtocolAddress());
    ++rows;
  }
  return rows;
}

const long kAllRows = orvanel_bench::kFullServices + orvanel_bench::kFullCategories +
                      orvanel_bench::kFullBroadcasters + orvanel_bench::kFullDataPaths;

// The reference: open, walk every table, decode every service, close.
void BM_OpenAndWalkEveryTable(benchmark::State& state) {
  const std::string& path = FullCatalog();
  for (auto _ : state) {
    CXCatalog catalog;
    catalog.SetCatalogPath(path.c_str());
    if (path.empty() || catalog.OpenCatalog() != 1 ||
        ServiceRowsDecoded(&catalog) + Rows<CXCatalogCategory>(&catalog) +
                Rows<CXBroadcaster>(&catalog) + Rows<CXDataPath>(&catalog) !=
            kAllRows) {
      state.SkipWithError("the catalog could not be walked");
      break;
    }
    catalog.CloseCatalog();
  }
}

// `orvanel check DIR` on the same catalog, which it must find sound.
void BM_CheckCommand(benchmark::State& state) {
  const std::string& path = FullCatalog();
  const std::string program = (orvanel_bench::ProgramDir() / "orvanel").string();
  for (auto _ : state) {
    if (path.empty() ||
        orvanel_bench::RunTool({program, "check", path}, path + "/..", "/dev/null") != 0) {
      state.SkipWithError("orvanel check did not find the catalog sound");
      break;
    }
  }
}

}  // namespace

BENCHMARK(BM_OpenAndWalkEveryTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CheckCommand)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
