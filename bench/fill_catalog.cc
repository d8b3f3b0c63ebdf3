// fill_catalog DIR ROWS: creates a catalog in DIR, adds services 1..ROWS
// through CXCatalog::Add and closes it. fill_catalog --floor DIR ROWS:
// what no fill of that many rows can undercut, one file in DIR and ROWS
// appends of one 300-byte row (a service row's size) with one pwrite each
// and nothing else. Both print "seconds S", the time of the fill alone
// (from the creation to the close), so that the two can be timed in turns
// in one run; counting instructions (callgrind) for two numbers of rows
// gives, by difference, the cost of one committed Add.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"

namespace {

const size_t kRowSize = 300;

bool FillCatalog(const std::string& dir, int rows) {
  orvanel_bench::InDir in(dir);
  CXCatalog catalog;
  catalog.SetServerID(orvanel_bench::kServerID);
  catalog.SetDBPath(dir.c_str());
  if (catalog.CreateCatalog() == 0) return false;
  if (!orvanel_bench::AddRows(&catalog, orvanel_bench::kServices, rows)) return false;
  return catalog.CloseCatalog() != 0;
}

bool FillFloor(const std::string& dir, int rows) {
  const std::string path = dir + "/floor.dbf";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  char row[kRowSize];
  std::memset(row, ' ', sizeof row);
  bool ok = true;
  for (int i = 0; ok && i < rows; ++i) {
    // Rows differ, as real ones do.
    for (int k = 5, v = i; k >= 1; --k, v /= 10) row[k] = static_cast<char>('0' + v % 10);
    ok = pwrite(fd, row, sizeof row, static_cast<off_t>(i) * kRowSize) ==
         static_cast<ssize_t>(sizeof row);
  }
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool floor = argc == 4 && std::strcmp(argv[1], "--floor") == 0;
  if (argc != 3 && !floor) {
    std::fprintf(stderr, "usage: fill_catalog [--floor] DIR ROWS\n");
    return 2;
  }
  const std::string dir = argv[floor ? 2 : 1];
  const int rows = std::atoi(argv[floor ? 3 : 2]);
  const auto start = std::chrono::steady_clock::now();
  const bool ok = rows >= 0 && (floor ? FillFloor(dir, rows) : FillCatalog(dir, rows));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!ok) {
    std::fprintf(stderr, "fill_catalog: the fill in %s failed\n", dir.c_str());
    return 1;
  }
  std::printf("seconds %.6f\n", took.count());
  return 0;
}
