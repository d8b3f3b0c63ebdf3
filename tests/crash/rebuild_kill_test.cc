// A writer killed while it rebuilds an index leaves the old index, the new
// one, or one that the next writer and a repair rebuild to the layout's own:
// never a tag other than the one the table's layout gives it. Posix only:
// the test forks writers and kills them with SIGKILL.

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
#include "xbase/cdx/index_file.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

const int kRows = 40000;
// Named unlike the first field, as the catalog's tags are: a rebuild that
// fell back on the first field would show.
const char kTag[] = "SVCIDIDX";

// Takes the table as its writer, which rebuilds the missing index, telling
// the parent before and after.
[[noreturn]] void Rebuilder(const std::string& name, int fd) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  orvanel::SetLayoutTag(&db, kTag, "ID", ".NOT. DELETED()");
  if (db.OpenTable() != 1) _exit(2);
  TellStarting(fd);
  if (db.AddRecord() != 1) _exit(3);
  TellDone(fd);
  _exit(0);
}

KilledChild RunRebuilder(const std::string& name, Clock::duration delay) {
  return RunAndKill([&](int fd) { Rebuilder(name, fd); }, delay, "writer");
}

TEST(RebuildKillTest, KilledRebuildsEndInTheLayoutsTagAfterTheNextWriterOrRepair) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "Address:C:30"}));
    for (int r = 0; r < kRows; ++r) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", r % 60000));
      ASSERT_EQ(1u, db.WriteField("Address", ("row " + std::to_string(r)).c_str()));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  const std::string dbf = ReadFile(name + ".dbf");
  orvanel::TagDefinition want;
  want.name = kTag;
  want.key = "ID";
  want.filter = ".NOT. DELETED()";

  // How long a rebuild takes here, to spread the kills over it.
  std::remove((name + ".cdx").c_str());
  KilledChild whole = RunRebuilder(name, Clock::duration(-1));
  ASSERT_FALSE(whole.killed);
  const auto window = KillWindow(whole.took);

  std::mt19937 rng(1818);
  int rounds = 0, killed = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  for (; rounds < 60 && (rounds < 12 || Clock::now() < deadline); ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    WriteFile(name + ".dbf", dbf);
    std::remove((name + ".cdx").c_str());
    KilledChild o = RunRebuilder(name, std::chrono::microseconds(rng() % window.count()));
    killed += o.killed ? 1 : 0;
    // Every other round the library's next writer mends it, else a repair.
    if (rounds % 2 == 0) {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      orvanel::SetLayoutTag(&db, kTag, "ID", ".NOT. DELETED()");
      ASSERT_EQ(1u, db.OpenTable());
      ASSERT_EQ(1u, db.AddRecord()) << "the next writer takes the table";
      db.CloseTable();  // the row never committed leaves no trace
    } else {
      orvanel::RepairOutcome repair = orvanel::RepairTable(name.c_str(), &want);
      ASSERT_EQ(0u, repair.error.code());
    }
    std::vector<orvanel::TableFinding> found;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &found, nullptr, &want).code());
    ASSERT_TRUE(found.empty()) << found[0].text;
    ASSERT_TRUE(IndexMatchesData(name));
  }
  EXPECT_GE(rounds, 10) << "too few rounds to mean much";
  EXPECT_GE(killed, 1) << "no kill landed inside a rebuild";
  std::printf("rebuild of %d rows took %lld us; %d rounds, %d killed inside the rebuild\n", kRows,
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(whole.took).count()),
              rounds, killed);
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
