// OpenCatalog: finding a catalog in the catalog path by its category
// table's file, learning the server identifier from the name, and opening
// the four tables in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"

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
    EXPECT_EQ(2u, catalog.OpenCatalog()) << c.missing;
    // The identifier and its text were set before the tables were opened.
    EXPECT_EQ(0x01A2, catalog.GetServerID()) << c.missing;
    EXPECT_EQ(c.open, OpenTables(&catalog)) << c.missing;
  }
}

TEST(OpenCatalog, ACatalogCreatedUnderFiveDigitsIsNotOpened) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x12345);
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

}  // namespace
}  // namespace orvanel_test
