// The catalog the benchmarks measure: built the same way wherever it is
// needed, so that figures of different programs are about the same data.
//
// Its full size is 65 535 services, 65 535 categories that are service
// entries (each gives a line of the lookup file), 256 broadcasters and
// 1 024 data paths, of server 0x01A2 (tables CAT_01a2, SVC_01a2, ...).

#ifndef ORVANEL_BENCH_SUPPORT_BENCH_CATALOG_H_
#define ORVANEL_BENCH_SUPPORT_BENCH_CATALOG_H_

#include <filesystem>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"

namespace orvanel_bench {

const unsigned short kServerID = 0x01A2;
const char kServerText[] = "01a2";

const int kFullServices = 65535;
const int kFullCategories = 65535;
const int kFullBroadcasters = 256;
const int kFullDataPaths = 1024;

enum Table { kServices, kCategories, kBroadcasters, kDataPaths };

// A catalog "of size n" has n rows in each table that can hold that many.
int RowsOf(Table table, int size);

// Row i (from 1) of each table.
CXCatalogSvc ServiceRow(int i);
CXCatalogCategory CategoryRow(int i);
CXBroadcaster BroadcasterRow(int i);
CXDataPath DataPathRow(int i);

// Adds rows 1..rows to one table; false when an add fails.
bool AddRows(CXCatalog* catalog, Table table, int rows);
// Adds every table at its full size; false when an add fails.
bool AddFullCatalog(CXCatalog* catalog);

// The eight table files of server `sid`, in the order packaging copies
// them.
std::vector<std::string> CatalogTableFiles(const std::string& sid = kServerText);

// A scratch directory of its own under the temporary directory, empty at
// the start and removed at the end.
class BenchDir {
 public:
  explicit BenchDir(const std::string& name);
  ~BenchDir();
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;

  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Makes a directory the current one for a scope; tables are created in the
// current directory.
class InDir {
 public:
  explicit InDir(const std::string& path);
  ~InDir();
  InDir(const InDir&) = delete;
  InDir& operator=(const InDir&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace orvanel_bench

#endif  // ORVANEL_BENCH_SUPPORT_BENCH_CATALOG_H_
