// Packaging size and speed: our pkzip.exe + zip2exe.exe against Debian's
// Info-ZIP at its smallest ("zip -9", then "cat unzipsfx archive > exe;
// zip -A exe"), on the eight table files of a catalog; and as a reference
// 7-Zip's own format at its smallest ("7zz a -mx9"), which a user who
// wants the smallest file would pick but which needs 7-Zip to unpack.
// Targets: no slower than Info-ZIP, and a package no larger than its.
//
// Two catalogs: the 500-service one of the test fixtures, where the
// extractor program weighs most, and the full benchmark catalog (65 535
// services and service entries, bench/support), where the compressed
// tables do. Our tools are taken from the directory of this program; the
// zip2exe.exe that makes Windows programs from bin-windows/ beside it.
//
// Counters: package_bytes (the program, or 7-Zip's archive), and for the
// programs extractor_bytes (the program less its archive: what every
// package carries).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"
#include "support/bench_tools.h"

namespace fs = std::filesystem;

namespace {

// --- packaging ---------------------------------------------------------------

struct Figures {
  double seconds = 0;       // mean wall time of one packaging
  uintmax_t bytes = 0;      // size of the package program (7-Zip: archive)
  uintmax_t extractor = 0;  // the program less its archive
};
std::map<std::string, Figures> g_figures;

fs::path ScratchRoot() {
  return fs::temp_directory_path() / ("orvanel-bench-" + std::to_string(getpid()));
}

// The eight table files of a catalog, made once per process.
fs::path DataSet(const std::string& name) {
  const fs::path dir = ScratchRoot() / name;
  if (fs::exists(dir)) return dir;
  fs::create_directories(dir);
  if (name == "n500") {
    fs::copy(fs::path(ORVANEL_FIXTURES_DIR) / "xbase/n500", dir);
    return dir;
  }
  const fs::path made = ScratchRoot() / (name + "-made");
  fs::create_directories(made);
  {
    orvanel_bench::InDir in(made.string());
    CXCatalog sender;
    sender.SetServerID(orvanel_bench::kServerID);
    sender.SetDBPath(made.string().c_str());
    if (sender.CreateCatalog() == 0 || !orvanel_bench::AddFullCatalog(&sender)) return fs::path();
    sender.CloseCatalog();
  }
  for (const std::string& t : orvanel_bench::CatalogTableFiles()) {
    fs::copy_file(made / t, dir / t);
  }
  return dir;
}

// One packaging of `work`'s tables into `name` by `tool`.
bool PackageOnce(const std::string& tool, const fs::path& work, const std::string& name,
                 const std::vector<std::string>& tables) {
  const fs::path bin = orvanel_bench::ProgramDir();
  if (tool == "ours") {
    return orvanel_bench::PackWithOurTools(bin / "pkzip.exe", bin / "zip2exe.exe", work, name);
  }
  if (tool == "ours_windows") {
    return orvanel_bench::PackWithOurTools(
        bin / "pkzip.exe", bin.parent_path() / "bin-windows/zip2exe.exe", work, name);
  }
  if (tool == "7zip") return orvanel_bench::PackWith7Zip(work, name, tables);
  return orvanel_bench::PackWithInfoZip(work, name, tables);
}

void Package(benchmark::State& state, const std::string& tool, const std::string& set) {
  const fs::path source = DataSet(set);
  if (source.empty()) {
    state.SkipWithError("the benchmark catalog could not be made");
    return;
  }
  const fs::path work = source.parent_path() / (set + "-" + tool);
  const std::vector<std::string> tables = orvanel_bench::CatalogTableFiles();
  const std::string name = "CTLG01a2";
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    fs::create_directories(work);
    for (const std::string& t : tables) fs::copy_file(source / t, work / t);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = PackageOnce(tool, work, name, tables);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
      state.SkipWithError(("packaging with " + tool + " failed").c_str());
      return;
    }
  }
  Figures& f = g_figures[set + " " + tool];
  f.seconds = total / static_cast<double>(state.iterations());
  if (tool == "7zip") {
    f.bytes = fs::file_size(work / (name + ".7z"));
  } else {
    f.bytes = fs::file_size(work / (name + ".exe"));
    f.extractor = f.bytes - fs::file_size(work / (name + ".zip"));
    state.counters["extractor_bytes"] = static_cast<double>(f.extractor);
  }
  state.counters["package_bytes"] = static_cast<double>(f.bytes);
}

const char* const kSets[] = {"n500", "n65535"};
const char* const kTools[] = {"ours", "ours_windows", "infozip", "7zip"};

void RegisterAll() {
  for (const char* set : kSets) {
    for (const char* tool : kTools) {
      benchmark::RegisterBenchmark((std::string("Package/") + set + "/" + tool).c_str(),
                                   [=](benchmark::State& s) { Package(s, tool, set); })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void PrintFigures() {
  std::printf("\n%-8s %-13s %10s %12s %12s %8s\n", "catalog", "tool", "ms", "bytes", "extractor",
              "size x");
  for (const char* set : kSets) {
    const auto theirs = g_figures.find(std::string(set) + " infozip");
    for (const char* tool : kTools) {
      const auto f = g_figures.find(std::string(set) + " " + tool);
      if (f == g_figures.end()) continue;
      const double x = theirs == g_figures.end() ? 0
                                                 : static_cast<double>(f->second.bytes) /
                                                       static_cast<double>(theirs->second.bytes);
      std::printf("%-8s %-13s %10.2f %12ju %12ju %8.3f\n", set, tool, f->second.seconds * 1e3,
                  f->second.bytes, f->second.extractor, x);
    }
  }
  std::printf(
      "targets: time ours / Info-ZIP <= 1.000, size ours / Info-ZIP <= 1.000 "
      "(moonshot 0.900); extractor <= 48 KiB on Linux, 96 KiB on Windows\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintFigures();
  std::error_code ec;
  fs::remove_all(ScratchRoot(), ec);
  return 0;
}
