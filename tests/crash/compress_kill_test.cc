// Packaging killed at any moment leaves the outputs a broadcast collects
// whole: each is the program (or lookup file) of the run before or of the
// run that was killed, never a mix or a cut-off copy. Posix only: the
// packaging runs in a child process group that is killed with SIGKILL,
// tools and all.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/test_support.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

// A catalog root: bin (the real tools), db (the tables), Catalog (the
// outputs), out (the catalog path), work (the working path).
struct Root {
  std::string dir;
  std::string Path(const std::string& name) const { return dir + "/" + name; }

  void Configure(CXCatalog* catalog) const {
    catalog->SetServerID(0x12);
    catalog->SetDBPath(Path("db").c_str());
    catalog->SetWorkingPath(Path("work").c_str());
    catalog->SetCatalogPath(Path("out").c_str());
  }
  // The files packaging leaves for the broadcast.
  std::vector<std::string> Outputs() const {
    return {Path("Catalog/CTLG0012.exe"), Path("Catalog/svclut.txt"), Path("out/CTLG0012.exe")};
  }
};

std::map<std::string, std::string> Snapshot(const std::vector<std::string>& paths) {
  std::map<std::string, std::string> bytes;
  for (const std::string& p : paths) bytes[p] = ReadFile(p);
  return bytes;
}

std::vector<std::string> TableFiles(const Root& root) {
  std::vector<std::string> files;
  for (const std::string& name : TableFileNames("0012")) files.push_back(root.Path("db/") + name);
  return files;
}

// More rows in the service table, so that the next program differs.
void GrowServices(const Root& root, int rows) {
  CXDataBaseL db;
  db.SetTableName(root.Path("db/SVC_0012").c_str());
  ASSERT_EQ(db.OpenTable(), 1u);
  for (int i = 0; i < rows; ++i) {
    ASSERT_NE(db.AddRecord(), 0u);
    ASSERT_EQ(db.WriteField("ID", 1000 + i), 1u);
    ASSERT_EQ(db.WriteField("Address", "grown"), 1u);
    ASSERT_NE(db.PerformChanges(), 0u);
  }
  db.CloseTable();
}

// The program is a whole archive (an independent reader checks every
// entry's CRC) that extracts to exactly `tables`.
bool HoldsTables(const std::string& program, const std::map<std::string, std::string>& tables,
                 const std::string& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  std::string command = "unzip -qq -o '" + program + "' -d '" + scratch + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  if (ListDir(scratch).size() != tables.size()) return false;
  for (const auto& [path, bytes] : tables) {
    if (ReadFile(scratch + "/" + fs::path(path).filename().string()) != bytes) return false;
  }
  return true;
}

CXCatalog::Ctlg_Compress_Error_t Compress(const Root& root) {
  // Packaging leaves the working path as the current directory; the test
  // goes on where it was.
  InDirectory stay(fs::current_path().string());
  CXCatalog catalog;
  root.Configure(&catalog);
  char message[512];
  CXCatalog::Ctlg_Compress_Error_t result = catalog.CompressCatalog(message, sizeof message);
  EXPECT_EQ(result, CXCatalog::CCE_NO_ERROR) << message;
  return result;
}

TEST(CompressKill, OutputsAreTheOldOrTheNewProgramNeverTorn) {
  if (!FileExists(BinDir() + "/pkzip.exe") || !FileExists(BinDir() + "/zip2exe.exe")) {
    GTEST_SKIP() << "the packaging tools are not built";
  }
  ScratchDir scratch;
  Root root{scratch / "root"};
  for (const char* d : {"", "bin", "db", "Catalog", "out"}) fs::create_directories(root.Path(d));
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    fs::copy_file(BinDir() + "/" + tool, root.Path("bin/") + tool);
  }
  CopyDirFiles(FixturesDir() + "/xbase/n10", root.Path("db"));

  // The run before: its outputs are what a broadcast has now.
  WriteFile(root.Path("db/svclut.txt"), "Old entry\t\t\t1\t\t\t1179649\r\n");
  ASSERT_EQ(Compress(root), CXCatalog::CCE_NO_ERROR);
  const std::map<std::string, std::string> before = Snapshot(root.Outputs());

  // The run that will be killed packages a bigger catalog. Run once
  // whole, it shows what its outputs are and how long it takes.
  GrowServices(root, 2000);
  WriteFile(root.Path("db/svclut.txt"), "New entry\t\t\t2\t\t\t1179650\r\n");
  const std::map<std::string, std::string> tables = Snapshot(TableFiles(root));
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Compress(root), CXCatalog::CCE_NO_ERROR);
  auto took = std::chrono::steady_clock::now() - started;
  const std::map<std::string, std::string> after = Snapshot(root.Outputs());
  for (const std::string& p : root.Outputs()) {
    ASSERT_NE(before.at(p), after.at(p)) << p << ": the two runs must differ";
  }
  ASSERT_TRUE(HoldsTables(root.Path("out/CTLG0012.exe"), tables, scratch / "x"));

  std::random_device device;
  unsigned seed = device();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  const long span_us =
      std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 6 / 5 + 1;
  // A fixed number of rounds: the load changes where the kills fall, never
  // how many.
  const int kRounds = 60;
  int rounds = 0, killed = 0;
  for (; rounds < kRounds; ++rounds) {
    for (const auto& [path, bytes] : before) WriteFile(path, bytes);
    // Every other kill falls in the last quarter of a run, where the
    // outputs are copied into place.
    long delay_us = rounds % 2 == 0 ? std::uniform_int_distribution<long>(0, span_us)(random)
                                    : std::uniform_int_distribution<long>(span_us * 5 / 8,
                                                                          span_us * 7 / 8)(random);

    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      setpgid(0, 0);
      CXCatalog catalog;
      root.Configure(&catalog);
      char message[512];
      _exit(catalog.CompressCatalog(message, sizeof message));
    }
    setpgid(child, child);  // either side may run first
    usleep(static_cast<useconds_t>(delay_us));
    kill(-child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) ++killed;
    SCOPED_TRACE("round " + std::to_string(rounds) + ", killed after " + std::to_string(delay_us) +
                 " us");

    for (const std::string& p : root.Outputs()) {
      std::string now = ReadFile(p);
      if (now == before.at(p) || now == after.at(p)) continue;
      // A program made in another second carries other file times: it
      // counts as the new one when it is whole and holds the new tables.
      EXPECT_TRUE(p.find(".exe") != std::string::npos && HoldsTables(p, tables, scratch / "x"))
          << p << " is neither the old nor the new output (" << now.size() << " bytes)";
    }
    EXPECT_EQ(Snapshot(TableFiles(root)), tables) << "packaging changed the tables";
    if (HasFailure()) break;
  }
  std::printf("%d rounds, %d killed during packaging (a whole run takes %ld us)\n", rounds, killed,
              static_cast<long>(span_us * 5 / 6));
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
