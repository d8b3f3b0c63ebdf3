// A catalog being filled loses nothing it committed when its process is
// killed: a child fills a catalog and reports every Add that returned 1;
// the parent kills it with SIGKILL at a random moment and then checks the
// files as a receiver would find them.

#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "crash/catalog_check_helper.h"
#include "crash/catalog_rows_helper.h"
#include "orvanel/Orvanel.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// A report through the pipe: the kind in the top byte, n below.
uint32_t Report(RowKind kind, unsigned n) { return static_cast<uint32_t>(kind) << 24 | n; }
const uint32_t kCreated = 0xFFFFFFFFu;

[[noreturn]] void FillUntilKilled(const std::string& dir, int report_fd) {
  if (chdir(dir.c_str()) != 0) _exit(2);
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetDBPath(dir.c_str());
  if (catalog.CreateCatalog() == 0) _exit(3);
  if (write(report_fd, &kCreated, sizeof kCreated) != sizeof kCreated) _exit(4);
  for (unsigned n = 1; n <= 65535; ++n) {
    for (int k = 0; k < kRowKinds; ++k) {
      if (AddRow(&catalog, static_cast<RowKind>(k), n) != 1) _exit(5);
      uint32_t r = Report(static_cast<RowKind>(k), n);
      if (write(report_fd, &r, sizeof r) != sizeof r) _exit(6);
    }
  }
  _exit(0);
}

// Waits up to `ms` for the pipe to have something to read.
bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

TEST(CatalogKill, EveryReportedRowSurvivesAndEachIndexAgreesWithItsData) {
  ScratchDir scratch;
  std::random_device device;
  unsigned seed = device();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  // A fixed number of rounds, killed early and late in the fill, so that
  // the machine's load changes where the kills fall, never how many.
  const int kRounds = 40;
  int rounds = 0;
  int torn_indexes = 0;
  for (; rounds < kRounds; ++rounds) {
    std::string dir = scratch / ("round" + std::to_string(rounds));
    ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(fds[0]);
      FillUntilKilled(dir, fds[1]);
    }
    close(fds[1]);

    uint32_t first = 0;
    ASSERT_TRUE(Readable(fds[0], 30000)) << "the child did not create its catalog";
    ASSERT_EQ(read(fds[0], &first, sizeof first), static_cast<ssize_t>(sizeof first));
    ASSERT_EQ(first, kCreated);
    // Early kills fall among the first rows, where a table is one page.
    int delay_us = std::uniform_int_distribution<int>(0, rounds % 3 == 0 ? 2000 : 40000)(random);
    usleep(static_cast<useconds_t>(delay_us));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;

    unsigned reported[kRowKinds] = {};
    // Rows are added in turn, so the one in flight when the kill came is
    // the one after the last reported.
    int in_flight = 0;
    uint32_t r;
    while (read(fds[0], &r, sizeof r) == static_cast<ssize_t>(sizeof r)) {
      RowKind kind = static_cast<RowKind>(r >> 24);
      ASSERT_LT(kind, kRowKinds);
      reported[kind] = r & 0xFFFFFF;
      in_flight = (kind + 1) % kRowKinds;
    }
    close(fds[0]);
    SCOPED_TRACE("round " + std::to_string(rounds) + ", killed after " + std::to_string(delay_us) +
                 " us, " + std::to_string(reported[kService]) + " services reported");

    // As the kill left them, before anything writes to the tables. A kill
    // in the middle of a leaf split (about one append in 121) can leave the
    // index's sibling links out of step; the data file is whole, and the
    // next writer rebuilds the index from it, which the checks after the
    // writes below hold the store to.
    std::vector<std::string> as_left;
    for (int k = 0; k < kRowKinds; ++k) {
      if (!IndexAgreesWithData(dir + "/" + kRowTables[k],
                               k == in_flight ? reported[k] : UINT32_MAX)) {
        ++torn_indexes;
      }
      for (const char* ext : {".dbf", ".cdx"}) {
        as_left.push_back(ReadFile(dir + "/" + kRowTables[k] + ext));
      }
    }
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.c_str());
    catalog.SetDBPath(dir.c_str());
    ASSERT_EQ(catalog.OpenCatalog(), 1u);
    // The row in flight may have been committed without being reported.
    for (int k = 0; k < kRowKinds; ++k) {
      std::vector<unsigned> found = ReadRows(&catalog, static_cast<RowKind>(k));
      ASSERT_GE(found.size(), reported[k]) << kRowTables[k] << " lost committed rows";
      ASSERT_LE(found.size(), reported[k] + (k == in_flight ? 1u : 0u)) << kRowTables[k];
      for (size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], i + 1) << kRowTables[k];
    }
    for (int k = 0, i = 0; k < kRowKinds; ++k) {
      for (const char* ext : {".dbf", ".cdx"}) {
        EXPECT_EQ(as_left[i++], ReadFile(dir + "/" + kRowTables[k] + ext))
            << kRowTables[k] << ext << " changed by reading";
      }
    }

    // The catalog takes rows again after the crash, its writer mending what
    // the kill left, and its indexes stay whole.
    for (int k = 0; k < kRowKinds; ++k) {
      EXPECT_EQ(AddRow(&catalog, static_cast<RowKind>(k), 65535), 1u) << kRowTables[k];
    }
    catalog.CloseCatalog();
    for (int k = 0; k < kRowKinds; ++k) {
      EXPECT_TRUE(IndexAgreesWithData(dir + "/" + kRowTables[k]));
    }
    if (HasFailure()) break;
  }
  std::printf("%d rounds, %d indexes left mid-split by the kill and rebuilt\n", rounds,
              torn_indexes);
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
