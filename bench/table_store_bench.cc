// The table store against shapelib's DBF API, in one run, on the service
// table's structure (ID N5, DataChan N5, Address C30, Type N5, DataPathID
// C254):
//   fill: n rows appended one committed row at a time (ours: data file,
//         header and index written through at every commit; shapelib:
//         no index, buffered writes, header at close);
//   walk: every row read, every field read by name (ours) or by number
//         (shapelib), the table already open;
//   peak memory of our fill, measured in a child process per n.
// After the runs a summary prints rows/s, the ratios ours/shapelib and the
// targets beside them.

#include <benchmark/benchmark.h>
#include <shapefil.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/bench_table.h"
#include "xbase/table_store.h"

namespace {

namespace fs = std::filesystem;

const int kSizes[] = {1000, 8000, 65535};

const std::string& WorkDir() {
  static const std::string dir = [] {
    fs::path p = fs::temp_directory_path() / ("orvanel-bench-" + std::to_string(getpid()));
    fs::create_directories(p);
    return p.string();
  }();
  return dir;
}

std::string OurTable(int n) { return WorkDir() + "/SVC_" + std::to_string(n); }
std::string ShapelibTable(int n) { return WorkDir() + "/shp_" + std::to_string(n) + ".dbf"; }

const char* const kAddress = orvanel_bench::kRowAddress;
const char* const kPaths = orvanel_bench::kRowPaths;

void FillOurs(int n) {
  if (!orvanel_bench::FillServiceTable(OurTable(n), n)) std::abort();
}

void FillShapelib(int n) {
  DBFHandle h = DBFCreate(ShapelibTable(n).c_str());
  if (h == nullptr) std::abort();
  DBFAddField(h, "ID", FTInteger, 5, 0);
  DBFAddField(h, "DataChan", FTInteger, 5, 0);
  DBFAddField(h, "Address", FTString, 30, 0);
  DBFAddField(h, "Type", FTInteger, 5, 0);
  DBFAddField(h, "DataPathID", FTString, 254, 0);
  for (int i = 0; i < n; ++i) {
    DBFWriteIntegerAttribute(h, i, 0, i);
    DBFWriteIntegerAttribute(h, i, 1, i % 1000);
    DBFWriteStringAttribute(h, i, 2, kAddress);
    DBFWriteIntegerAttribute(h, i, 3, i % 4 + 1);
    DBFWriteStringAttribute(h, i, 4, kPaths);
  }
  DBFClose(h);
}

void BM_FillOurs(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) FillOurs(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_FillShapelib(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) FillShapelib(n);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WalkOurs(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  FillOurs(n);
  CXDataBaseL db;
  db.SetTableName(OurTable(n).c_str());
  if (db.OpenTable() != 1) std::abort();
  unsigned long sum = 0;
  for (auto _ : state) {
    int rows = orvanel_bench::WalkServiceTable(&db, &sum);
    if (rows != n) std::abort();
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_WalkShapelib(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  FillShapelib(n);
  DBFHandle h = DBFOpen(ShapelibTable(n).c_str(), "rb");
  if (h == nullptr) std::abort();
  unsigned long sum = 0;
  for (auto _ : state) {
    int rows = 0;
    for (int i = 0; i < DBFGetRecordCount(h); ++i) {
      if (DBFIsRecordDeleted(h, i)) continue;
      sum += static_cast<unsigned long>(DBFReadIntegerAttribute(h, i, 0));
      sum += static_cast<unsigned long>(DBFReadIntegerAttribute(h, i, 1));
      sum += static_cast<unsigned char>(DBFReadStringAttribute(h, i, 2)[0]);
      sum += static_cast<unsigned long>(DBFReadIntegerAttribute(h, i, 3));
      sum += static_cast<unsigned char>(DBFReadStringAttribute(h, i, 4)[0]);
      ++rows;
    }
    if (rows != n) std::abort();
  }
  DBFClose(h);
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * n);
}

// Opening checks the index against the data file; shown apart from the
// walk, which a reader runs once per opening.
void BM_OpenOurs(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  FillOurs(n);
  for (auto _ : state) {
    CXDataBaseL db;
    db.SetTableName(OurTable(n).c_str());
    if (db.OpenTable() != 1) std::abort();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : kSizes) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FillOurs)->Apply(Sizes);
BENCHMARK(BM_FillShapelib)->Apply(Sizes);
BENCHMARK(BM_WalkOurs)->Apply(Sizes);
BENCHMARK(BM_WalkShapelib)->Apply(Sizes);
BENCHMARK(BM_OpenOurs)->Apply(Sizes);

// Keeps each run's time per iteration for the summary.
class Recorder : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        seconds_[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Seconds(const std::string& name, int n) const {
    auto it = seconds_.find(name + "/" + std::to_string(n));
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

// Peak resident memory (KiB) of a child process that only fills n rows.
long FillPeakKiB(int n) {
  pid_t pid = fork();
  if (pid == 0) {
    FillOurs(n);
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    _exit(0);
  }
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  return ru.ru_maxrss;
}

long BaselinePeakKiB() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  struct rusage ru;
  if (wait4(pid, &status, 0, &ru) != pid) return -1;
  return ru.ru_maxrss;
}

void PrintSummary(const Recorder& rec) {
  std::printf("\nTable store against shapelib (one run)\n");
  std::printf("%8s %14s %14s %8s %14s %14s %8s\n", "n", "fill ours r/s", "fill shp r/s", "ratio",
              "walk ours r/s", "walk shp r/s", "ratio");
  for (int n : kSizes) {
    double fo = rec.Seconds("BM_FillOurs", n), fs = rec.Seconds("BM_FillShapelib", n);
    double wo = rec.Seconds("BM_WalkOurs", n), ws = rec.Seconds("BM_WalkShapelib", n);
    if (fo <= 0 || fs <= 0 || wo <= 0 || ws <= 0) continue;
    std::printf("%8d %14.0f %14.0f %8.2f %14.0f %14.0f %8.2f\n", n, n / fo, n / fs, fo / fs, n / wo,
                n / ws, wo / ws);
  }
  double f_small = rec.Seconds("BM_FillOurs", 1000) / 1000;
  double f_large = rec.Seconds("BM_FillOurs", 65535) / 65535;
  double fo = rec.Seconds("BM_FillOurs", 65535), fs = rec.Seconds("BM_FillShapelib", 65535);
  double wo = rec.Seconds("BM_WalkOurs", 65535), ws = rec.Seconds("BM_WalkShapelib", 65535);
  if (f_small > 0 && f_large > 0 && fs > 0 && ws > 0) {
    std::printf("\nat n = 65535:\n");
    std::printf("  fill time ours/shapelib        %6.2f   (target <= 1.00)\n", fo / fs);
    std::printf("  walk time ours/shapelib        %6.2f   (target <= 0.20)\n", wo / ws);
    std::printf("  fill cost per row 65535/1000   %6.2f   (target <= 1.50)\n", f_large / f_small);
  }
  long base = BaselinePeakKiB();
  std::printf("\npeak memory of our fill (child process, KiB; empty child %ld):\n", base);
  for (int n : kSizes) std::printf("  n = %5d: %ld\n", n, FillPeakKiB(n));
  std::printf("  (target: independent of n)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Made here, before any child is forked to measure memory: the children
  // then fill tables in this directory, which is removed at the end, even
  // in a run that only lists the benchmarks.
  WorkDir();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  PrintSummary(rec);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(WorkDir(), ec);
  return 0;
}
