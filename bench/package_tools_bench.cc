// Packaging speed and size: our pkzip.exe + zip2exe.exe against Debian's
// Info-ZIP (zip, then "cat unzipsfx archive > exe; zip -A exe"), on the
// eight table files of a catalog. Targets: no slower than Info-ZIP, and a
// package no larger than 1.05 times its.
//
// Two data sets: the 500-service catalog of the test fixtures, where the
// extractor program dominates the package's size, and a generated
// 65 535-service catalog of the same table layout, where the compressed
// tables do. The tools are taken from the directory of this program.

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

#include "support/bench_catalog.h"
#include "support/bench_tools.h"

namespace fs = std::filesystem;

namespace {

// --- a catalog's tables, generated ----------------------------------------

struct Field {
  const char* name;
  char type;
  int length;
};

std::string Padded(const std::string& text, int length, bool right) {
  std::string s = text.substr(0, length);
  const std::string pad(length - s.size(), ' ');
  return right ? pad + s : s + pad;
}

// A table in the xBase layout of the catalog: header, field descriptors,
// fixed-width rows of text, end mark. value(field, row) gives the text.
template <typename Value>
std::string Table(const std::vector<Field>& fields, int rows, Value value) {
  std::string t(32, '\0');
  int record = 1;
  for (const Field& f : fields) record += f.length;
  const int header = 32 + 32 * static_cast<int>(fields.size()) + 2;
  t[0] = 0x03;
  t[1] = 125, t[2] = 1, t[3] = 1;
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<char>(rows >> (8 * i));
  t[8] = static_cast<char>(header), t[9] = static_cast<char>(header >> 8);
  t[10] = static_cast<char>(record), t[11] = static_cast<char>(record >> 8);
  t[28] = 0x01;
  for (const Field& f : fields) {
    std::string d(32, '\0');
    d.replace(0, std::string(f.name).size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    t += d;
  }
  t += std::string("\x0d\x00", 2);
  for (int row = 1; row <= rows; ++row) {
    t += row == 2 ? '*' : ' ';  // as in the fixtures, row 2 deleted
    for (size_t k = 0; k < fields.size(); ++k) {
      t += Padded(value(k, row), fields[k].length, fields[k].type == 'N');
    }
  }
  return t + '\x1a';
}

// An index of one integer key per row, shaped like a compound index: a
// header page, then leaf pages of bit-packed record numbers with the keys
// stored from the page's end.
std::string Index(int rows) {
  std::string x(1024, '\0');
  x[0] = 0x00, x[1] = 0x02;
  const int per_page = 60;
  for (int first = 1; first <= rows; first += per_page) {
    std::string page(512, '\0');
    const int n = std::min(per_page, rows - first + 1);
    page[0] = 0x02, page[2] = static_cast<char>(n);
    for (int i = 0; i < 4; ++i) page[4 + i] = static_cast<char>((first - 1) >> (8 * i));
    for (int i = 0; i < n; ++i) {
      const int row = first + i;
      page[24 + 3 * i] = static_cast<char>(row);
      page[25 + 3 * i] = static_cast<char>((row >> 8) | 0x60);
      page[26 + 3 * i] = static_cast<char>(0x10 | (row >> 16));
      page[511 - 2 * i] = static_cast<char>(row);
      page[510 - 2 * i] = static_cast<char>(0xC0 | (row >> 8));
    }
    x += page;
  }
  return x;
}

std::map<std::string, std::string> GeneratedCatalog(int n) {
  auto num = [](long v) { return std::to_string(v); };
  std::map<std::string, std::string> files;
  files["CAT_01a2.dbf"] = Table(
      {{"ID", 'N', 5}, {"PARENTID", 'N', 5}, {"NAME", 'C', 30},
       {"SVCID", 'N', 5}, {"INFOFILE", 'C', 254}},
      n, [&](size_t k, int i) {
        switch (k) {
          case 0: return num(i);
          case 1: return num(i / 2);
          case 2: return "Name" + num(i);
          case 3: return num(n + 1 - i);
          default: return "info" + num(i) + ".txt";
        }
      });
  files["SVC_01a2.dbf"] = Table(
      {{"ID", 'N', 5}, {"DATACHAN", 'N', 5}, {"ADDRESS", 'C', 30},
       {"TYPE", 'N', 5}, {"DATAPATHID", 'C', 254}},
      n, [&](size_t k, int i) {
        char addr[32];
        std::snprintf(addr, sizeof addr, "ADDR%06d-ABCDEFG", i);
        switch (k) {
          case 0: return num(n + 1 - i);
          case 1: return num(i % 1000);
          case 2: return std::string(addr);
          case 3: return num(i % 4 + 1);
          default: return num(i % 5 + 1) + "," + num(i + 10) + ",";
        }
      });
  files["BRDC01a2.dbf"] = Table({{"ID", 'N', 5}, {"ACRONYM", 'C', 30}}, n,
                                [&](size_t k, int i) {
                                  return k == 0 ? num(i) : "BR" + num(i);
                                });
  files["DPAT01a2.dbf"] = Table(
      {{"ID", 'N', 5}, {"BROADID", 'N', 5}, {"DATALINK", 'N', 5}}, n,
      [&](size_t k, int i) {
        return k == 0 ? num(i) : k == 1 ? num((i - 1) % 3 + 1) : num(2 * i);
      });
  for (const char* t : {"CAT_01a2.cdx", "SVC_01a2.cdx", "BRDC01a2.cdx",
                        "DPAT01a2.cdx"}) {
    files[t] = Index(n);
  }
  return files;
}

// --- packaging ---------------------------------------------------------------

struct Figures {
  double seconds = 0;  // mean wall time of one packaging
  uintmax_t bytes = 0;  // size of the package program
};
std::map<std::string, Figures> g_figures;

fs::path DataSet(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() /
                       ("orvanel-bench-" + std::to_string(getpid())) / name;
  if (fs::exists(dir)) return dir;
  fs::create_directories(dir);
  if (name == "n500") {
    fs::copy(fs::path(ORVANEL_FIXTURES_DIR) / "xbase/n500", dir);
  } else {
    for (const auto& [file, bytes] : GeneratedCatalog(65535)) {
      std::ofstream(dir / file, std::ios::binary) << bytes;
    }
  }
  return dir;
}

void Package(benchmark::State& state, const std::string& tool,
             const std::string& set) {
  const fs::path bin = orvanel_bench::ProgramDir();
  const fs::path source = DataSet(set);
  const fs::path work = source.parent_path() / (set + "-" + tool);
  const std::vector<std::string> tables = orvanel_bench::CatalogTableFiles();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(work);
    fs::create_directories(work);
    for (const std::string& t : tables) fs::copy_file(source / t, work / t);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = tool == "ours"
                        ? orvanel_bench::PackWithOurTools(bin, work, "CTLG01a2")
                        : orvanel_bench::PackWithInfoZip(work, "CTLG01a2", tables);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                           start).count();
    if (!ok) {
      state.SkipWithError("a packaging tool failed");
      return;
    }
  }
  Figures& f = g_figures[set + " " + tool];
  f.seconds = total / static_cast<double>(state.iterations());
  f.bytes = fs::file_size(work / "CTLG01a2.exe");
  state.counters["package_bytes"] = static_cast<double>(f.bytes);
}

void RegisterAll() {
  for (const char* set : {"n500", "n65535"}) {
    for (const char* tool : {"ours", "infozip"}) {
      benchmark::RegisterBenchmark(
          (std::string("Package/") + set + "/" + tool).c_str(),
          [=](benchmark::State& s) { Package(s, tool, set); })
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void PrintRatios() {
  std::printf("\n%-8s %12s %12s %12s %12s %8s %8s\n", "catalog", "ours ms",
              "Info-ZIP ms", "ours bytes", "Info-ZIP B", "time x", "size x");
  for (const char* set : {"n500", "n65535"}) {
    const auto ours = g_figures.find(std::string(set) + " ours");
    const auto theirs = g_figures.find(std::string(set) + " infozip");
    if (ours == g_figures.end() || theirs == g_figures.end()) continue;
    const Figures& o = ours->second;
    const Figures& t = theirs->second;
    std::printf("%-8s %12.2f %12.2f %12ju %12ju %8.3f %8.3f\n", set,
                o.seconds * 1e3, t.seconds * 1e3, o.bytes, t.bytes,
                o.seconds / t.seconds,
                static_cast<double>(o.bytes) / static_cast<double>(t.bytes));
  }
  std::printf("targets: time x <= 1.000, size x <= 1.050\n");
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();
  std::error_code ec;
  fs::remove_all(fs::temp_directory_path() /
                     ("orvanel-bench-" + std::to_string(getpid())),
                 ec);
  return 0;
}
