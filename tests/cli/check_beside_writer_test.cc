// check beside a live writer of ours: the writer changes index pages in
// place, page splits included, and counts each row after its key is in, so
// a check that reads while it writes sees a half-changed tree or an entry
// for a row not yet counted. check asks whether a table is held before and
// after it reads it and reads a held table's index again before it gives
// up on comparing it: no run reports an error, with pauses between the
// writer's Adds or without.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "orvanel/CXCatalog.h"
#include "orvanel_run.h"
#include "support/catalog_records.h"
#include "support/test_support.h"
#include "table_writer.h"

namespace orvanel_test {
namespace {

class CheckBesideWriter : public ::testing::TestWithParam<bool> {};

TEST_P(CheckBesideWriter, NoRunReportsAnError) {
  const bool pauses = GetParam();
  ScratchDir scratch;
  const std::string db = scratch / "db";
  Outcome made = RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"});
  ASSERT_EQ(0, made.status) << made.err;

  std::atomic<bool> stop{false};
  std::atomic<int> added{0};
  CXCatalog catalog;
  catalog.SetCatalogPath(db.c_str());
  ASSERT_EQ(0u, catalog.SetDBPath(db.c_str()) == 0 ? 1u : 0u);
  ASSERT_EQ(1u, catalog.OpenCatalog());
  CXBroadcaster first = Broadcaster(999, "LIVE");
  ASSERT_EQ(1u, catalog.Add(&first)) << "the writer takes the broadcaster table";
  // Without pauses the table grows by tens of thousands of rows a second:
  // past a size that keeps each check short the writer goes on with pauses,
  // so that every run of check, however slow the machine, has it beside it.
  const int fast = 20000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int n = 0; !stop && n < 60000; ++n) {
      // Identifiers of their own, so that check finds nothing in the rows.
      CXBroadcaster b = Broadcaster(static_cast<unsigned short>(1000 + n), "LIVE");
      if (catalog.Add(&b) != 0) ++added;
      if (pauses || n >= fast) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    done = true;
  });
  for (int wait = 0; added == 0 && wait < 5000; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int runs = OnWindows() ? 12 : 60;
  int errors = 0, while_writing = 0;
  for (int r = 0; r < runs && !(done && r > 0); ++r) {
    while_writing += done ? 0 : 1;
    Outcome check = RunOrvanel({"check", db});
    if (check.status != 0 || check.out.find("error: ") != std::string::npos) {
      ++errors;
      ADD_FAILURE() << "run " << r << ", " << added << " rows added:\n" << check.out << check.err;
    }
  }
  stop = true;
  writer.join();
  catalog.CloseCatalog();
  EXPECT_EQ(0, errors);
  EXPECT_GT(added, 0);
  EXPECT_GE(while_writing, 2) << "too few runs beside the writer to mean much";
  std::printf("%d runs of check beside a writer that added %d rows\n", while_writing, added.load());
  // Once the writer is done, the catalog is whole and sound.
  Outcome after = RunOrvanel({"check", db});
  EXPECT_EQ(0, after.status) << after.out;
  EXPECT_EQ(std::string::npos, after.out.find("BRDC0012.")) << after.out;
}

// A writer of short runs, each opening the catalog, adding a few rows and
// closing it, in a loop: a run may begin and end while check reads a table,
// between any two of its probes. No run of check reports an error; a table
// that changed on every reading is one warning.
class CheckBesideShortRuns : public ::testing::TestWithParam<int> {};

TEST_P(CheckBesideShortRuns, NoRunReportsAnError) {
  const int rows_a_run = GetParam();
  ScratchDir scratch;
  const std::string db = scratch / "db";
  Outcome made = RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"});
  ASSERT_EQ(0, made.status) << made.err;

  std::atomic<bool> stop{false};
  std::atomic<int> runs_done{0};
  std::thread writer([&] {
    unsigned short id = 1000;
    while (!stop && id < 60000) {
      CXCatalog catalog;
      catalog.SetCatalogPath(db.c_str());
      catalog.SetDBPath(db.c_str());
      if (catalog.OpenCatalog() != 1) continue;
      for (int k = 0; k < rows_a_run; ++k) {
        CXBroadcaster b = Broadcaster(id++, "RUN");
        CXDataPath p = DataPath(id, 1, 2);
        catalog.Add(&b);
        catalog.Add(&p);
      }
      catalog.CloseCatalog();
      ++runs_done;
    }
  });
  for (int wait = 0; runs_done == 0 && wait < 5000; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int runs = OnWindows() ? 20 : 120;
  int errors = 0, not_judged = 0;
  for (int r = 0; r < runs; ++r) {
    Outcome check = RunOrvanel({"check", db});
    not_judged += check.out.find("not judged") != std::string::npos ? 1 : 0;
    if (check.status != 0 || check.out.find("error: ") != std::string::npos) {
      ++errors;
      ADD_FAILURE() << "run " << r << ", after " << runs_done << " runs of the writer:\n"
                    << check.out << check.err;
    }
  }
  std::printf(
      "%d runs of check beside %d runs of a writer of %d rows a run; %d gave up on a table\n", runs,
      runs_done.load(), rows_a_run, not_judged);
  stop = true;
  writer.join();
  EXPECT_EQ(0, errors);
  EXPECT_GT(runs_done, runs / 4) << "too few runs of the writer beside check to mean much";
  Outcome after = RunOrvanel({"check", db});
  EXPECT_EQ(0, after.status) << after.out;
  EXPECT_EQ(std::string::npos, after.out.find("BRDC0012.")) << after.out;
  EXPECT_EQ(std::string::npos, after.out.find("DPAT0012.")) << after.out;
}

INSTANTIATE_TEST_SUITE_P(RowsARun, CheckBesideShortRuns, ::testing::Values(1, 3, 5));

// An engine's writer may raise the count before its row is there: beside
// it that is its work in progress, on a table no one writes rows lost.
TEST(CheckBesideAnEngine, ACountedRowNotThereYetIsAWarningWhileTheTableIsHeld) {
  ScratchDir scratch;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  const std::string table = db + "/BRDC0012.dbf";
  std::string file = ReadFile(table);
  file[4] = static_cast<char>(file[4] + 1);
  WriteFile(table, file);
  {
    TableWriter writer(table, 0x7FFFFFFE, 1);
    ASSERT_TRUE(writer.held());
    Outcome check = RunOrvanel({"check", db});
    EXPECT_EQ(0, check.status) << check.out;
    EXPECT_NE(std::string::npos,
              check.out.find("warning: BRDC0012: the data file BRDC0012.dbf: holds 3 whole rows, "
                             "its header counts 4 (its writer's rows not there yet)"))
        << check.out;
  }
  Outcome check = RunOrvanel({"check", db});
  EXPECT_EQ(1, check.status) << check.out;
  EXPECT_NE(std::string::npos,
            check.out.find("error: BRDC0012: the data file BRDC0012.dbf: holds 3 whole rows, its "
                           "header counts 4 (rows lost)"))
      << check.out;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPauses, CheckBesideWriter, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Pauses" : "NoPauses"; });

}  // namespace
}  // namespace orvanel_test
