// open_and_walk store|catalog DIR ROWS: fills the service table's rows
// (ROWS of them) into DIR, through the table store alone or as a catalog
// (with its other tables as the catalog benchmark fills them), then opens
// and walks it once in OpenAndWalk, reading every field of every row as
// table_store_bench and catalog_bench do. Run under callgrind with
// --toggle-collect=OpenAndWalk, only that call is counted: instructions per
// row of the two ways to read the same rows, which a shared machine's load
// does not blur as it does times.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvanel/CXCatalog.h"
#include "support/bench_catalog.h"
#include "support/bench_table.h"
#include "xbase/table_store.h"

namespace {

using orvanel_bench::Table;

bool Fill(bool catalog, const std::string& dir, int rows) {
  if (!catalog) return orvanel_bench::FillServiceTable(dir + "/SVC_walk", rows);
  orvanel_bench::InDir in(dir);
  CXCatalog sender;
  sender.SetServerID(orvanel_bench::kServerID);
  sender.SetDBPath(dir.c_str());
  if (sender.CreateCatalog() == 0) return false;
  for (Table table : {orvanel_bench::kServices, orvanel_bench::kCategories,
                      orvanel_bench::kBroadcasters, orvanel_bench::kDataPaths}) {
    if (!orvanel_bench::AddRows(&sender, table, orvanel_bench::RowsOf(table, rows))) return false;
  }
  return true;
}

}  // namespace

// Returns the rows read, -1 when the table or catalog does not open. What
// is read is summed and printed, so that no read can be left out.
extern "C" __attribute__((noinline)) int OpenAndWalk(int catalog, const char* dir) {
  int rows = 0;
  unsigned long sum = 0;
  if (catalog == 0) {
    CXDataBaseL db;
    db.SetTableName((std::string(dir) + "/SVC_walk").c_str());
    if (db.OpenTable() != 1) return -1;
    rows = orvanel_bench::WalkServiceTable(&db, &sum);
  } else {
    CXCatalog receiver;
    receiver.SetCatalogPath(dir);
    if (receiver.OpenCatalog() != 1) return -1;
    CXCatalogSvc r;
    for (unsigned long s = receiver.GetFirst(&r); s == 1; s = receiver.GetNext(&r), ++rows) {
      r.DecodeProtocolAddress();
      sum += r.GetProtocolAddress();
    }
  }
  std::printf("sum %lu\n", sum);
  return rows;
}

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "store") != 0 && std::strcmp(argv[1], "catalog") != 0)) {
    std::fprintf(stderr, "usage: open_and_walk store|catalog DIR ROWS\n");
    return 2;
  }
  const bool catalog = std::strcmp(argv[1], "catalog") == 0;
  const int rows = std::atoi(argv[3]);
  if (rows <= 0 || !Fill(catalog, argv[2], rows)) {
    std::fprintf(stderr, "open_and_walk: the fill failed\n");
    return 1;
  }
  const int read = OpenAndWalk(catalog ? 1 : 0, argv[2]);
  std::printf("rows %d\n", read);
  return read == rows ? 0 : 1;
}
