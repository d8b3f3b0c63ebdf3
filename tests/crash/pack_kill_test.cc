// A process killed while it packs a table leaves the old table or the
// packed one, never a mix: every live row exactly once, and an index that
// agrees once the table is opened again. Posix only: the test forks packers
// and kills them with SIGKILL.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/killed_child.h"
#include "support/test_support.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

const int kRows = 6000;

bool Deleted(int r) { return r % 3 == 1 || (r >= 2000 && r < 2600); }

// Opens the table, tells the parent it is about to close it with the pack
// on, packs, and tells the parent again when the close returned.
[[noreturn]] void Packer(const std::string& name, int fd) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) _exit(2);
  db.SetPackOn();
  TellStarting(fd);
  if (db.CloseTable() != 1) _exit(3);
  TellDone(fd);
  _exit(0);
}

// Runs one packer, killing it `delay` after it is about to close (never
// when delay is negative).
KilledChild RunPacker(const std::string& name, Clock::duration delay) {
  return RunAndKill([&](int fd) { Packer(name, fd); }, delay, "packer");
}

TEST(PackKillTest, KilledPackersLeaveTheOldOrThePackedTable) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  const std::string original = dir / "ORIGINAL";
  std::vector<std::string> live;
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int r = 0; r < kRows; ++r) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", r));
      ASSERT_EQ(1u, db.WriteField("Address", ("row " + std::to_string(r)).c_str()));
      ASSERT_NE(0u, db.PerformChanges());
      if (!Deleted(r)) live.push_back(std::to_string(r) + "|row " + std::to_string(r));
    }
  }
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  for (int r = 0; r < kRows; ++r) {
    if (Deleted(r)) dbf.bytes[dbf.header_length + r * dbf.record_length] = '*';
  }
  WriteFile(name + ".dbf", dbf.bytes);
  {
    CXDataBaseL db;  // brings the index in step with the deletions
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
  }
  WriteFile(original + ".dbf", ReadFile(name + ".dbf"));
  WriteFile(original + ".cdx", ReadFile(name + ".cdx"));
  const std::vector<std::string> files_before = ListDir(dir.path());

  // How long a pack takes here, to spread the kills over it.
  KilledChild whole = RunPacker(name, Clock::duration(-1));
  ASSERT_FALSE(whole.killed);
  const std::string packed = ReadFile(name + ".dbf");
  ASSERT_EQ(live, WalkTable(name, {"ID", "Address"}));
  const auto window = KillWindow(whole.took);

  std::mt19937 rng(4242);
  int rounds = 0, killed_old = 0, killed_packed = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(4);
  for (; rounds < 80 && Clock::now() < deadline; ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    WriteFile(name + ".dbf", ReadFile(original + ".dbf"));
    WriteFile(name + ".cdx", ReadFile(original + ".cdx"));
    auto delay = std::chrono::microseconds(rng() % window.count());
    KilledChild o = RunPacker(name, delay);

    const std::string now = ReadFile(name + ".dbf");
    const bool old_table = now == ReadFile(original + ".dbf");
    ASSERT_TRUE(old_table || now == packed)
        << "the data file is neither the old nor the packed one";
    if (o.killed) ++(old_table ? killed_old : killed_packed);
    // Reading needs no index; the next writer brings the index in step and
    // clears what the packer left beside the table.
    ASSERT_EQ(live, WalkTable(name, {"ID", "Address"}));
    std::vector<std::string> repairs;
    ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
    ASSERT_TRUE(IndexMatchesData(name));
    ASSERT_EQ(files_before, ListDir(dir.path()));
  }
  EXPECT_GE(rounds, 10) << "too few rounds to mean much";
  std::printf(
      "pack of %d rows took %lld us; %d rounds, killed before the data file was replaced "
      "%d, after %d\n",
      kRows,
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::microseconds>(whole.took).count()),
      rounds, killed_old, killed_packed);
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
