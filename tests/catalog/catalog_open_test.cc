// OpenCatalog: finding a catalog in the catalog path by its category
// table's file, learning the server identifier from the name, and opening
// the four tables in order.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "platform/system_error.h"
#include "xbase/table_store.h"

namespace fs = std::filesystem;

namespace orvanel_test {
namespace {

// Makes a catalog of server identifier `id` in `directory`, one row per
// table.
void MakeCatalog(const std::string& directory, unsigned long id) {
  InDirectory in_dir(directory);
  CXCatalog catalog;
  catalog.SetServerID(id);
  catalog.SetDBPath(directory.c_str());
  ASSERT_NE(0u, catalog.CreateCatalog());
  CXCatalogSvc service = Service(1, 0x01020304ul, 1, 2, 3, {4});
  CXCatalogCategory category = Category(1, 0, 0, "Root", "root.htm");
  CXBroadcaster broadcaster = Broadcaster(1, "B");
  CXDataPath path = DataPath(1, 1, 1);
  ASSERT_EQ(1u, catalog.Add(&service));
  ASSERT_EQ(1u, catalog.Add(&category));
  ASSERT_EQ(1u, catalog.Add(&broadcaster));
  ASSERT_EQ(1u, catalog.Add(&path));
}

// The server identifier text the catalog now holds, seen through the name
// of the category table it creates.
std::string ServerIdText(CXCatalog* catalog) {
  InScratchDir dir;
  catalog->CreateCatalog();
  catalog->CloseCatalog();
  for (const std::string& name : ListDir(dir.path())) {
    if (name.size() > 8 && name.compare(0, 4, "CAT_") == 0 &&
        name.compare(name.size() - 4, 4, ".dbf") == 0) {
      return name.substr(4, name.size() - 8);
    }
  }
  return "<none>";
}

// Which of the four tables are open, seen through their first rows.
std::vector<bool> OpenTables(CXCatalog* catalog) {
  CXCatalogCategory category;
  CXCatalogSvc service;
  CXBroadcaster broadcaster;
  CXDataPath path;
  return {catalog->GetFirst(&category) == 1, catalog->GetFirst(&service) == 1,
          catalog->GetFirst(&broadcaster) == 1, catalog->GetFirst(&path) == 1};
}

const std::vector<bool> kAllOpen = {true, true, true, true};
const std::vector<bool> kNoneOpen = {false, false, false, false};

TEST(OpenCatalog, OpensTheCatalogItFindsInTheCatalogPath) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x01A2);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  EXPECT_EQ(1u, catalog.OpenCatalog());
  EXPECT_EQ(0x01A2, catalog.GetServerID());
  unsigned short id = 0;
  EXPECT_EQ(1u, catalog.GetServerID(&id));
  EXPECT_EQ(0x01A2, id);
  EXPECT_EQ(kAllOpen, OpenTables(&catalog));
  // Opening again, after closing, works the same.
  EXPECT_EQ(1u, catalog.CloseCatalog());
  EXPECT_EQ(kNoneOpen, OpenTables(&catalog));
  EXPECT_EQ(1u, catalog.OpenCatalog());
  EXPECT_EQ(kAllOpen, OpenTables(&catalog));
  EXPECT_EQ("01a2", ServerIdText(&catalog));
}

TEST(OpenCatalog, FindsNothingWhereNoCategoryTableIs) {
  ScratchDir first;
  MakeCatalog(first.path(), 0x0012);
  ScratchDir empty;
  ScratchDir others;  // the other three tables only
  MakeCatalog(others.path(), 0x0077);
  fs::remove(others / "CAT_0077.dbf");
  fs::remove(others / "CAT_0077.cdx");
  const std::string cases[] = {empty.path(), others.path(), empty / "missing"};
  for (const std::string& path : cases) {
    CXCatalog catalog;
    catalog.SetCatalogPath(first.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    catalog.CloseCatalog();
    catalog.SetCatalogPath(path.c_str());
    EXPECT_EQ(0u, catalog.OpenCatalog()) << path;
    // Nothing changed: identifier, its text, no table opened.
    EXPECT_EQ(0x0012, catalog.GetServerID()) << path;
    EXPECT_EQ(kNoneOpen, OpenTables(&catalog)) << path;
    EXPECT_EQ("0012", ServerIdText(&catalog)) << path;
  }
}

TEST(OpenCatalog, AMatchWithoutTheUpperCasePrefixNamesNoCatalog) {
  ScratchDir dir;
  WriteFile(dir / "cat_01a2.dbf", "x");
  CXCatalog catalog;
  catalog.SetServerID(0x0099);
  catalog.SetCatalogPath(dir.path().c_str());
  EXPECT_EQ(0u, catalog.OpenCatalog());
  EXPECT_EQ(0, catalog.GetServerID());
  EXPECT_EQ("0099", ServerIdText(&catalog));
}

TEST(OpenCatalog, ReadsTheServerIdentifierFromTheFourCharactersAfterThePrefix) {
  const struct {
    const char* file;
    unsigned short id;
    const char* text;
  } cases[] = {
      {"CAT_01A2.DBF", 0x01A2, "01a2"},
      {"CAT_1.dbf", 0x0001, "0001"},
      {"CAT_ 1a2.dbf", 0x01A2, "01a2"},
      {"CAT_cafe.dbf", 0xCAFE, "cafe"},
      {"CAT_12345.dbf", 0x1234, "1234"},
      {"cat_CAT_0042.dbf", 0x0042, "0042"},
      // No digit: the identifier keeps its value, the text is formed anew.
      {"CAT_zz.dbf", 0, "0000"},
      {"CAT_", 0, "0000"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir / c.file, "not a table");
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    // A table named that way is not there (or is no table): the category
    // table does not open, and nothing after it is tried.
    EXPECT_NE(1u, catalog.OpenCatalog()) << c.file;
    EXPECT_EQ(c.id, catalog.GetServerID()) << c.file;
    EXPECT_EQ(c.text, ServerIdText(&catalog)) << c.file;
  }
}

TEST(OpenCatalog, UpperCaseFileNamesAreOpenedUnderLowerCaseNames) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x01A2);
  fs::rename(dir / "CAT_01a2.dbf", dir / "CAT_01A2.DBF");
  fs::rename(dir / "CAT_01a2.cdx", dir / "CAT_01A2.CDX");
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  // File names are case-blind, as on Windows: CAT_01a2 is the renamed
  // table on every platform.
  EXPECT_EQ(1u, catalog.OpenCatalog());
  EXPECT_EQ(0x01A2, catalog.GetServerID());
  EXPECT_EQ(kAllOpen, OpenTables(&catalog));
}

// Of several catalogs in one directory the first in name order is opened,
// names compared with ASCII letters upper-cased, whatever order they were
// written in (and so listed in, on many file systems).
TEST(OpenCatalog, OfSeveralCatalogsOpensTheFirstInNameOrder) {
  const struct {
    const char* what;
    std::vector<unsigned long> catalogs;  // made in this order
    std::vector<std::string> decoys;      // files that name no catalog
    unsigned short opened;
    bool posix_only;
  } cases[] = {
      {"made in order", {0x0012, 0x00ab}, {}, 0x0012, false},
      {"made in reverse", {0x00ab, 0x0012}, {}, 0x0012, false},
      {"digits before letters", {0xbeef, 0x00ff, 0x0100}, {}, 0x00ff, false},
      // "b" upper-cased comes before "_", which its byte does not.
      {"letters upper-cased", {0x00b0}, {"CAT_00_0.dbf"}, 0x00b0, false},
      // Differ only in case: byte order puts "CAT_" first.
      {"tie broken by bytes", {0x0001}, {"cat_0001.cdx"}, 0x0001, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && OnWindows()) continue;
    ScratchDir dir;
    for (unsigned long id : c.catalogs) MakeCatalog(dir.path(), id);
    // Written after the tables, which would otherwise be made in a file
    // that differs only in case.
    for (const std::string& decoy : c.decoys) WriteFile(dir / decoy, "not a table");
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    EXPECT_EQ(1u, catalog.OpenCatalog());
    EXPECT_EQ(c.opened, catalog.GetServerID());
    EXPECT_EQ(kAllOpen, OpenTables(&catalog));
  }
}

TEST(OpenCatalog, StopsAtTheFirstTableThatDoesNotOpen) {
  const struct {
    const char* missing;
    std::vector<bool> open;
  } cases[] = {
      {"CAT_", kNoneOpen},  // the .cdx is still there to be found
      {"SVC_", {true, false, false, false}},
      {"BRDC", {true, true, false, false}},
      {"DPAT", {true, true, true, false}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    MakeCatalog(dir.path(), 0x01A2);
    const std::string base = dir / (std::string(c.missing) + "01a2");
    fs::remove(base + ".dbf");
    if (std::string(c.missing) != "CAT_") fs::remove(base + ".cdx");
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    // The failed open's result is passed on: the table's data file is
    // missing.
    EXPECT_EQ(orvanel::system_error::kFileNotFound, catalog.OpenCatalog()) << c.missing;
    // The identifier and its text were set before the tables were opened.
    EXPECT_EQ(0x01A2, catalog.GetServerID()) << c.missing;
    EXPECT_EQ(c.open, OpenTables(&catalog)) << c.missing;
  }
}

// Tables named with five digits, as no CreateCatalog makes them.
TEST(OpenCatalog, ACatalogUnderFiveDigitsIsNotOpened) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x1234);
  for (const std::string& file : ListDir(dir.path())) {
    const size_t digits = file.find("1234");
    if (digits == std::string::npos) continue;
    std::string renamed = file;
    renamed.insert(digits + 4, "5");
    ASSERT_EQ(0, std::rename((dir / file).c_str(), (dir / renamed).c_str())) << file;
  }
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  EXPECT_NE(1u, catalog.OpenCatalog());
  EXPECT_EQ(0x1234, catalog.GetServerID());
  EXPECT_EQ(kNoneOpen, OpenTables(&catalog));
  EXPECT_EQ("1234", ServerIdText(&catalog));
}

TEST(OpenCatalog, ReadsRowsWithAddressZeroAndTheFreeFlagLeftAsItWas) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  for (unsigned long free : {0ul, 1ul}) {
    CXCatalogSvc service;
    service.SetProtocolAddress(77);
    service.SetFree(free);
    ASSERT_EQ(1u, catalog.GetFirst(&service));
    EXPECT_EQ(0u, service.GetProtocolAddress());
    EXPECT_EQ(free, service.GetFree());
    service.DecodeProtocolAddress();
    EXPECT_EQ(0x01020304ul, service.GetProtocolAddress());
    EXPECT_EQ(1u, service.GetFree());
  }
}

// A number field that holds no number the catalog can take ends the walk
// with a failure its caller tells from the end of the table; the "*" fill
// xBase writers store for an overflowing number reads as 0.
TEST(OpenCatalog, ANumberFieldHoldingNoNumberFailsTheWalkInsteadOfEndingIt) {
  const struct {
    const char* stored;  // the middle row's "DataChan", 20 characters wide
    unsigned long result;
    unsigned long channel;
  } cases[] = {
      {"               *****", 1, 0},  {"********************", 1, 0},
      {"                 abc", 13, 0}, {"                1-2 ", 13, 0},
      {"         99999999999", 13, 0}, {"          4294967295", 1, 4294967295ul},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ScratchDir dir;
    MakeCatalog(dir.path(), 0x0012);
    // The service table again, as another writer might lay it out: a wider
    // "DataChan".
    const std::string table = dir / "SVC_0012";
    {
      CXDataBaseL db;
      db.SetTableName(table.c_str());
      db.Reset();
      db.AddField("ID", "N", 5, 0);
      db.AddField("DataChan", "N", 20, 0);
      db.AddField("Address", "C", 30, 0);
      db.AddField("Type", "N", 5, 0);
      db.AddField("DataPathID", "C", 254, 0);
      db.AddTag("ID", "ID", ".NOT. DELETED()", 0, 0);
      ASSERT_NE(0u, db.CreateTable());
      for (int id = 1; id <= 3; ++id) {
        ASSERT_EQ(1u, db.AddRecord());
        ASSERT_EQ(1u, db.WriteField("ID", id));
        ASSERT_EQ(1u, db.WriteField("DataChan", 5));
        ASSERT_NE(0u, db.PerformChanges());
      }
    }
    std::string bytes = ReadFile(table + ".dbf");
    const size_t header = 32 + 5 * 32 + 1, record = 1 + 5 + 20 + 30 + 5 + 254;
    bytes.replace(header + record + 1 + 5, 20, c.stored);
    WriteFile(table + ".dbf", bytes);

    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    CXCatalogSvc service;
    ASSERT_EQ(1u, catalog.GetFirst(&service));
    EXPECT_EQ(5u, service.GetDataChannel());
    EXPECT_EQ(c.result, catalog.GetNext(&service));
    if (c.result == 1) {
      EXPECT_EQ(c.channel, service.GetDataChannel());
    }
    EXPECT_EQ(1u, catalog.GetNext(&service)) << "the walk goes on after the bad row";
    EXPECT_EQ(3u, service.GetID());
    EXPECT_EQ(0u, catalog.GetNext(&service));
  }
}

// A table whose data file lacks rows its header counts is damage, which
// opening reports (13) rather than read as a shorter table.
TEST(OpenCatalog, ATableShorterThanItsCountFailsWithTheDamagedDataCode) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  const std::string data = dir / "SVC_0012.dbf";
  std::string bytes = ReadFile(data);
  bytes.resize(bytes.size() - 10);
  WriteFile(data, bytes);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  EXPECT_EQ(orvanel::system_error::kInvalidData, catalog.OpenCatalog());
  catalog.CloseCatalog();
  EXPECT_TRUE(bytes == ReadFile(data)) << "the damaged file was changed";
}

// What the catalog only read is left as it came, also by the destructor,
// which asks every table for pack and flush: a table with rows marked
// deleted keeps them.
TEST(OpenCatalog, TheDestructorLeavesATableItOnlyReadAsItCame) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  const std::string data = dir / "CAT_0012.dbf";
  std::string bytes = ReadFile(data);
  bytes[32 + 5 * 32 + 1] = '*';  // the one row, marked deleted
  WriteFile(data, bytes);
  std::vector<std::string> before;
  for (const std::string& name : ListDir(dir.path())) before.push_back(ReadFile(dir / name));
  {
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    CXCatalogSvc service;
    EXPECT_EQ(1u, catalog.GetFirst(&service));
  }
  std::vector<std::string> after;
  for (const std::string& name : ListDir(dir.path())) after.push_back(ReadFile(dir / name));
  EXPECT_TRUE(before == after);
}

}  // namespace
}  // namespace orvanel_test
