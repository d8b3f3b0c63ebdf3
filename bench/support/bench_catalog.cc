/*
 * Builds repeatable catalog data: each row is computed from its number alone, so two runs fill the
 * same tables. AddFullCatalog goes table by table through AddRows, which makes one record at a
 * time, hands it to the catalog and stops at the first add that fails, leaving the earlier rows in
 * place. BenchDir and InDir tie a scratch directory and the current directory to a scope.
 */
#include "support/bench_catalog.h"

#include <unistd.h>

namespace fs = std::filesystem;

namespace orvanel_bench {

int RowsOf(Table table, int size) {
  // Indexed by the Table value, so the order must match the enum. A size of 1000 gives 1000
  // services but 256 broadcasters.
  const int full[] = {kFullServices, kFullCategories, kFullBroadcasters, kFullDataPaths};
  return size < full[table] ? size : full[table];
}

CXCatalogSvc ServiceRow(int i) {
  CXCatalogSvc record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetProtocolAddress(0xE0000000ul + static_cast<unsigned long>(i));
  record.SetFree(i % 2);
  record.SetDataChannel(static_cast<unsigned long>(i % 100));
  record.SetServiceType(static_cast<unsigned long>(i % 7));
  // Both numbers stay within 1..1024, the data path rows of a full catalog: row 1023 gives 1024
  // and 1. The other eight entries are zero.
  unsigned short paths[10] = {static_cast<unsigned short>(i % 1024 + 1),
                              static_cast<unsigned short>((i + 1) % 1024 + 1)};
  record.SetDataPathID(paths, sizeof paths);
  return record;
}

CXCatalogCategory CategoryRow(int i) {
  CXCatalogCategory record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetParentID(static_cast<unsigned short>(i / 16 + 1));
  record.SetSvcID(static_cast<unsigned short>(i));
  record.SetName(("Service entry " + std::to_string(i)).c_str());
  record.SetInfoFile(("C:\\catalog\\info\\entry" + std::to_string(i) + ".htm").c_str());
  return record;
}

CXBroadcaster BroadcasterRow(int i) {
  CXBroadcaster record;
  record.SetID(static_cast<unsigned short>(i));
  record.SetAcronym(("BR" + std::to_string(i)).c_str());
  return record;
}

CXDataPath DataPathRow(int i) {
  CXDataPath record;
  record.SetID(static_cast<unsigned short>(i));
  // Wraps into 1..256, so the row names a broadcaster of the full catalog: row 256 gives 1.
  record.SetBroadcasterID(static_cast<unsigned short>(i % kFullBroadcasters + 1));
  record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(i % 4 + 1));
  return record;
}

bool AddRows(CXCatalog* catalog, Table table, int rows) {
  for (int i = 1; i <= rows; ++i) {
    // Stays 0 for a value outside the enum, which then fails on the first row.
    unsigned long result = 0;
    switch (table) {
      case kServices: {
        CXCatalogSvc r = ServiceRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kCategories: {
        CXCatalogCategory r = CategoryRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kBroadcasters: {
        CXBroadcaster r = BroadcasterRow(i);
        result = catalog->Add(&r);
        break;
      }
      case kDataPaths: {
        CXDataPath r = DataPathRow(i);
        result = catalog->Add(&r);
        break;
      }
    }
    if (result != 1) return false;
  }
  return true;
}

bool AddFullCatalog(CXCatalog* catalog) {
  return AddRows(catalog, kServices, kFullServices) &&
         AddRows(catalog, kCategories, kFullCategories) &&
         AddRows(catalog, kBroadcasters, kFullBroadcasters) &&
         AddRows(catalog, kDataPaths, kFullDataPaths);
}

std::vector<std::string> CatalogTableFiles(const std::string& sid) {
  std::vector<std::string> names;
  for (const char* prefix : {"CAT_", "SVC_", "BRDC", "DPAT"}) {
    for (const char* extension : {".dbf", ".cdx"}) names.push_back(prefix + sid + extension);
  }
  return names;
}

BenchDir::BenchDir(const std::string& name)
    // The process's number in the name: benchmarks of two builds (or two
    // worktrees) running at once must not remove each other's files.
    : path_(fs::temp_directory_path() /
            ("orvanel-bench-" + std::to_string(getpid()) + "-" + name)) {
  fs::remove_all(path_);
  fs::create_directories(path_);
}

BenchDir::~BenchDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

// The old directory is read before the change, as the destructor needs it.
InDir::InDir(const std::string& path) : previous_(fs::current_path()) { fs::current_path(path); }

InDir::~InDir() {
  std::error_code error;
  fs::current_path(previous_, error);
}

}  // namespace orvanel_bench
