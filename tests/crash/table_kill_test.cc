// A writer killed at any moment loses no row it committed, and the table
// reopens whole with an index that agrees with it. Posix only: the test
// forks writers and kills them with SIGKILL.

#include <gtest/gtest.h>

#ifndef _WIN32

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// The row a writer adds as its seq-th row in round `round`; its token (in
// DataPathID) names it uniquely.
struct Row {
  int id;
  int chan;
  std::string address;
  std::string token;
};

Row RowFor(int round, int seq) {
  Row r;
  r.id = (round * 1000 + seq) % 100000;
  r.chan = seq % 1000;
  r.address = "A" + std::to_string(seq);
  r.token = std::to_string(round) + ":" + std::to_string(seq);
  return r;
}

// The writer: appends rows until it is killed, telling the parent the
// sequence number of each row once PerformChanges returned.
[[noreturn]] void Writer(const std::string& name, int round, int fd) {
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) _exit(2);
  for (int seq = 0;; ++seq) {
    Row r = RowFor(round, seq);
    if (db.AddRecord() != 1 || db.WriteField("ID", r.id) != 1 ||
        db.WriteField("DataChan", r.chan) != 1 ||
        db.WriteField("Address", r.address.c_str()) != 1 ||
        db.WriteField("DataPathID", r.token.c_str()) != 1 || db.PerformChanges() == 0) {
      _exit(3);
    }
    if (write(fd, &seq, sizeof(seq)) != sizeof(seq)) _exit(4);
  }
}

TEST(CrashTest, KilledWritersLoseNoCommittedRow) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
  }
  std::mt19937 rng(777);
  std::map<int, int> reported;  // round -> rows it reported (seq 0..n-1)
  int round = 0;
  // A fixed number of rounds: the load changes where the kills fall, never
  // how many.
  for (; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      Writer(name, round, fds[1]);
    }
    close(fds[1]);
    usleep(static_cast<useconds_t>(rng() % 15000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself: " << status;
    int seq = 0, count = 0;
    while (read(fds[0], &seq, sizeof(seq)) == sizeof(seq)) {
      ASSERT_EQ(count, seq);
      ++count;
    }
    close(fds[0]);
    reported[round] = count;

    // Every reported row is there, in order and with its values; past the
    // reported ones a round may have at most the one row it committed
    // just before the kill, and nothing else.
    std::map<int, int> seen;
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
      char token[32], address[32];
      unsigned long id = 0, chan = 0;
      ASSERT_EQ(1u, db.ReadField("DataPathID", token, sizeof(token)));
      ASSERT_EQ(1u, db.ReadField("ID", &id));
      ASSERT_EQ(1u, db.ReadField("DataChan", &chan));
      ASSERT_EQ(1u, db.ReadField("Address", address, sizeof(address)));
      int row_round = -1, row_seq = -1;
      ASSERT_EQ(2, std::sscanf(token, "%d:%d", &row_round, &row_seq)) << token;
      ASSERT_EQ(seen[row_round], row_seq) << "rows of round " << row_round;
      ++seen[row_round];
      Row want = RowFor(row_round, row_seq);
      ASSERT_EQ(static_cast<unsigned long>(want.id), id);
      ASSERT_EQ(static_cast<unsigned long>(want.chan), chan);
      ASSERT_EQ(want.address, address);
    }
    db.CloseTable();
    for (const auto& [r, n] : reported) {
      ASSERT_GE(seen[r], n) << "committed rows of round " << r << " lost";
      ASSERT_LE(seen[r], n + 1) << "uncommitted rows of round " << r;
      reported[r] = seen[r];  // an unreported committed row stays
    }
    // The next writer mends what the kill left before it writes.
    std::vector<std::string> repairs;
    ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
    ASSERT_TRUE(IndexMatchesData(name));
  }
  EXPECT_GE(round, 10) << "too few rounds to mean much";
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
