// A writer killed while it rebuilds an index leaves the old index, the new
// one, or one that the next writer and a repair rebuild to the layout's own:
// never a tag other than the one the table's layout gives it. Posix only:
// the test forks writers and kills them with SIGKILL.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

using Clock = std::chrono::steady_clock;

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
  char mark = 'r';
  if (write(fd, &mark, 1) != 1) _exit(4);
  if (db.AddRecord() != 1) _exit(3);
  mark = 'd';
  if (write(fd, &mark, 1) != 1) _exit(4);
  _exit(0);
}

struct Outcome {
  bool killed = false;     // the writer did not report the rebuild as done
  Clock::duration took{};  // from "about to write" to "done" or the kill
};

Outcome RunRebuilder(const std::string& name, Clock::duration delay) {
  Outcome out;
  int fds[2];
  if (pipe(fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Rebuilder(name, fds[1]);
  }
  close(fds[1]);
  char mark = 0;
  bool started = read(fds[0], &mark, 1) == 1 && mark == 'r';
  Clock::time_point start = Clock::now();
  if (started && delay >= Clock::duration::zero()) {
    std::this_thread::sleep_for(delay);
    kill(pid, SIGKILL);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  bool done = read(fds[0], &mark, 1) == 1 && mark == 'd';
  out.took = Clock::now() - start;
  close(fds[0]);
  EXPECT_TRUE(started);
  EXPECT_TRUE(done || WIFSIGNALED(status)) << "writer failed: " << status;
  out.killed = !done;
  return out;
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
  Outcome whole = RunRebuilder(name, Clock::duration(-1));
  ASSERT_FALSE(whole.killed);
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(whole.took) * 5 / 4 +
                      std::chrono::microseconds(200);

  std::mt19937 rng(1818);
  int rounds = 0, killed = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
  for (; rounds < 60 && (rounds < 12 || Clock::now() < deadline); ++rounds) {
    SCOPED_TRACE("round " + std::to_string(rounds));
    WriteFile(name + ".dbf", dbf);
    std::remove((name + ".cdx").c_str());
    Outcome o = RunRebuilder(name, std::chrono::microseconds(rng() % window.count()));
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
