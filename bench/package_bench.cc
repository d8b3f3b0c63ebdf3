// Packaging the full benchmark catalog for broadcast: the library's
// CompressCatalog with our pkzip.exe and zip2exe.exe, against the same
// eight table files packed by Debian's Info-ZIP at its smallest and turned
// into a self-extractor with its unzipsfx ("zip -9", then "cat unzipsfx
// archive > exe; zip -A exe"). Targets: no slower than Info-ZIP, and a
// program no larger than its.
//
// Both run in every iteration, each going first every other time, so that
// a busy machine weighs on both alike; the time ratio is the median of the
// iterations' own ratios. Ours is timed as a caller sees it: the whole of
// CompressCatalog, with its copies of the tables into the working path and
// of the program to its two destinations. Info-ZIP is timed on its three
// programs alone, on a copy of the tables made beforehand.
//
// Counters, read by bench/report: ours_ms and infozip_ms (medians),
// time_ratio; ours_bytes, infozip_bytes, size_ratio; ours_tools_peak_kib
// and infozip_tools_peak_kib (the largest resident set among each side's
// programs) and library_peak_growth_kib (how far the calling process's
// resident set rose while it packaged). The workload's own time is ours.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"
#include "support/bench_tools.h"

namespace fs = std::filesystem;

namespace {

using orvanel_bench::BenchDir;
using orvanel_bench::InDir;

const char kPackage[] = "CTLG01a2";
const int kIterations = 7;

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the run measured, printed side by side when the program ends.
struct Figures {
  bool measured = false;
  int runs = 0;
  double ours_ms = 0, infozip_ms = 0, time_ratio = 0;
  uintmax_t ours_bytes = 0, infozip_bytes = 0;
  long ours_tools_peak_kib = -1, infozip_tools_peak_kib = -1, library_growth_kib = -1;
};
Figures g_figures;

// A sending side's catalog root, laid out as packaging expects it:
//
//   ROOT/bin      pkzip.exe, zip2exe.exe      ROOT/db       tables, svclut.txt
//   ROOT/Catalog  the outputs                 ROOT/out      the catalog path
//   ROOT/work     the working path (made by packaging)
//   ROOT/infozip  Info-ZIP's copy of the tables and its program
class SendingRoot {
 public:
  SendingRoot()
      : scratch_("package"),
        root_(scratch_.path()),
        db_(root_ / "db"),
        outputs_(root_ / "Catalog"),
        out_(root_ / "out"),
        infozip_(root_ / "infozip") {}

  // Installs the tools and fills the full catalog; the message of what
  // failed otherwise.
  std::string Prepare() {
    for (const fs::path& dir : {root_ / "bin", db_, outputs_, out_}) fs::create_directories(dir);
    for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
      const fs::path built = orvanel_bench::ProgramDir() / tool;
      if (!fs::exists(built)) return "the packaging tools are not built beside this program";
      fs::copy_file(built, root_ / "bin" / tool);
    }
    // The tables are made in the current directory, so the database path
    // is current while they are, as it is for a sending program.
    InDir in(db_.string());
    sender_.SetServerID(orvanel_bench::kServerID);
    sender_.SetDBPath(db_.string().c_str());
    sender_.SetWorkingPath((root_ / "work").string().c_str());
    sender_.SetCatalogPath(out_.string().c_str());
    if (sender_.CreateCatalog() == 0 || !orvanel_bench::AddFullCatalog(&sender_)) {
      return "the catalog could not be filled";
    }
    sender_.CloseCatalog();
    return "";
  }

  // Packages with the library; on the first call also measures memory.
  std::string PackageOurs(double* seconds) {
    const bool first = !packaged_;
    long resident = -1;
    struct rusage children {};
    if (first) {
      getrusage(RUSAGE_CHILDREN, &children);
      if (orvanel_bench::ResetPeakResident()) resident = orvanel_bench::ResidentKib();
    }
    char message[512];
    const auto start = std::chrono::steady_clock::now();
    const CXCatalog::Ctlg_Compress_Error_t result =
        sender_.CompressCatalog(message, sizeof message);
    *seconds = SecondsSince(start);
    if (result != CXCatalog::CCE_NO_ERROR) return std::string("packaging failed: ") + message;
    packaged_ = true;
    if (first) {
      if (resident >= 0) library_growth_kib_ = orvanel_bench::PeakResidentKib() - resident;
      // The children's peak is that of the largest child ever waited for:
      // the tools' own only if no child ran before them.
      if (children.ru_maxrss == 0) {
        getrusage(RUSAGE_CHILDREN, &children);
        ours_tools_peak_kib_ = children.ru_maxrss;
      }
    }
    const std::string program = std::string(kPackage) + ".exe";
    if (!fs::exists(out_ / program)) return "no program in the catalog path";
    ours_bytes_ = fs::file_size(outputs_ / program);
    return "";
  }

  std::string PackageInfoZip(double* seconds) {
    fs::remove_all(infozip_);
    fs::create_directories(infozip_);
    const std::vector<std::string> tables = orvanel_bench::CatalogTableFiles();
    for (const std::string& t : tables) fs::copy_file(db_ / t, infozip_ / t);
    long peak = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = orvanel_bench::PackWithInfoZip(infozip_, kPackage, tables, &peak);
    *seconds = SecondsSince(start);
    if (!ok) return "Info-ZIP failed";
    infozip_tools_peak_kib_ = std::max(infozip_tools_peak_kib_, peak);
    infozip_bytes_ = fs::file_size(infozip_ / (std::string(kPackage) + ".exe"));
    return "";
  }

  uintmax_t ours_bytes() const { return ours_bytes_; }
  uintmax_t infozip_bytes() const { return infozip_bytes_; }
  long ours_tools_peak_kib() const { return ours_tools_peak_kib_; }
  long infozip_tools_peak_kib() const { return infozip_tools_peak_kib_; }
  long library_growth_kib() const { return library_growth_kib_; }

 private:
  BenchDir scratch_;
  const fs::path root_, db_, outputs_, out_, infozip_;
  // Packaging leaves the catalog path current; the caller's is restored
  // before the scratch directory goes.
  InDir stay_{fs::current_path().string()};
  CXCatalog sender_;
  bool packaged_ = false;
  uintmax_t ours_bytes_ = 0, infozip_bytes_ = 0;
  long ours_tools_peak_kib_ = -1, infozip_tools_peak_kib_ = -1, library_growth_kib_ = -1;
};

void BM_PackageCatalog(benchmark::State& state) {
  SendingRoot root;
  std::string error = root.Prepare();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<double> ours, theirs, ratios;
  for (auto _ : state) {
    double a = 0, b = 0;
    if (ours.size() % 2 == 0) {
      error = root.PackageOurs(&a);
      if (error.empty()) error = root.PackageInfoZip(&b);
    } else {
      error = root.PackageInfoZip(&b);
      if (error.empty()) error = root.PackageOurs(&a);
    }
    if (!error.empty()) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(a);
    ours.push_back(a);
    theirs.push_back(b);
    ratios.push_back(a / b);
  }

  Figures& f = g_figures;
  f.measured = true;
  f.runs = static_cast<int>(ours.size());
  f.ours_ms = Median(ours) * 1e3;
  f.infozip_ms = Median(theirs) * 1e3;
  f.time_ratio = Median(ratios);
  f.ours_bytes = root.ours_bytes();
  f.infozip_bytes = root.infozip_bytes();
  f.ours_tools_peak_kib = root.ours_tools_peak_kib();
  f.infozip_tools_peak_kib = root.infozip_tools_peak_kib();
  f.library_growth_kib = root.library_growth_kib();

  state.counters["ours_ms"] = f.ours_ms;
  state.counters["infozip_ms"] = f.infozip_ms;
  state.counters["time_ratio"] = f.time_ratio;
  state.counters["ours_bytes"] = static_cast<double>(f.ours_bytes);
  state.counters["infozip_bytes"] = static_cast<double>(f.infozip_bytes);
  state.counters["size_ratio"] =
      static_cast<double>(f.ours_bytes) / static_cast<double>(f.infozip_bytes);
  // Left out when they could not be measured, rather than given as 0.
  if (f.ours_tools_peak_kib >= 0) state.counters["ours_tools_peak_kib"] = f.ours_tools_peak_kib;
  if (f.infozip_tools_peak_kib >= 0) {
    state.counters["infozip_tools_peak_kib"] = f.infozip_tools_peak_kib;
  }
  if (f.library_growth_kib >= 0) {
    state.counters["library_peak_growth_kib"] = f.library_growth_kib;
  }
}

std::string Kib(long kib) {
  if (kib < 0) return "?";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", kib / 1024.0);
  return text;
}

void PrintFigures() {
  const Figures& f = g_figures;
  if (!f.measured) return;
  std::printf("\nPackaging the 65 535-service catalog, median of %d runs\n", f.runs);
  std::printf("%-28s %10s %12s %16s\n", "", "time ms", "bytes", "tools peak MiB");
  std::printf("%-28s %10.1f %12ju %16s\n", "ours (CompressCatalog)", f.ours_ms, f.ours_bytes,
              Kib(f.ours_tools_peak_kib).c_str());
  std::printf("%-28s %10.1f %12ju %16s\n", "Info-ZIP (zip -9, unzipsfx)", f.infozip_ms,
              f.infozip_bytes, Kib(f.infozip_tools_peak_kib).c_str());
  std::printf("%-28s %10.3f %12.3f\n", "ours / Info-ZIP", f.time_ratio,
              static_cast<double>(f.ours_bytes) / static_cast<double>(f.infozip_bytes));
  std::printf("targets: time <= 1.000, size <= 1.000; the library grew by %s MiB\n",
              Kib(f.library_growth_kib).c_str());
}

}  // namespace

BENCHMARK(BM_PackageCatalog)
    ->Iterations(kIterations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFigures();
  return 0;
}
