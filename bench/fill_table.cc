// fill_table NAME ROWS: creates table NAME (a path without extension) with
// the service table's structure and commits ROWS rows to it one at a time,
// then exits: the whole process is the fill, so that counting its system
// calls (strace -c -f) or its instructions (callgrind) for two numbers of
// rows gives, by difference, the cost of one committed row in the steady
// state, without the start-up of a process or of a benchmark library.

#include <cstdio>
#include <cstdlib>

#include "support/bench_table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fill_table NAME ROWS\n");
    return 2;
  }
  const int rows = std::atoi(argv[2]);
  if (rows < 0 || !orvanel_bench::FillServiceTable(argv[1], rows)) {
    std::fprintf(stderr, "fill_table: the fill of %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
