// The table the table store's benchmarks fill: the service table's
// structure (ID N5, DataChan N5, Address C30, Type N5, DataPathID C254,
// tag IdIdx on ID FOR .NOT. DELETED()), one committed row per AddRecord,
// so that the fill's time, its system calls, its instructions and copies
// taken while it runs are all about the same work.

#ifndef ORVANEL_BENCH_SUPPORT_BENCH_TABLE_H_
#define ORVANEL_BENCH_SUPPORT_BENCH_TABLE_H_

#include <string>

class CXDataBase;

namespace orvanel_bench {

// What every row holds besides its numbers: an address of 18 characters,
// as encoded, and a data path list.
extern const char kRowAddress[];
extern const char kRowPaths[];

// Creates table `name` (a path without extension) anew and commits rows
// 0..rows-1 to it one at a time. False when any step fails.
bool FillServiceTable(const std::string& name, int rows);

// Walks the open table `db` from its first row, reading every field of
// every row by name; adds what it reads to *sum, so that no read can be
// left out. Returns the rows read.
int WalkServiceTable(CXDataBase* db, unsigned long* sum);

}  // namespace orvanel_bench

#endif  // ORVANEL_BENCH_SUPPORT_BENCH_TABLE_H_
