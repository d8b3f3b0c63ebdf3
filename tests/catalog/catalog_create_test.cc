// CreateCatalog: four empty tables named from the server identifier text,
// with their fields and tag, in the current directory.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"

namespace orvanel_test {
namespace {

// The cast to unsigned char is needed because toupper is undefined for negative values, and the
// index bytes passed in here can be above 0x7F.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

TEST(CreateCatalog, MakesTheEightFilesNamedByTheServerIdentifierText) {
  const struct {
    bool set;
    unsigned long id;
    const char* sid;
  } cases[] = {{true, 0x01A2, "01a2"}, {true, 0, "0000"}, {true, 0xFFFF, "ffff"}, {false, 0, ""}};
  for (const auto& c : cases) {
    InScratchDir dir;
    CXCatalog catalog;
    if (c.set) catalog.SetServerID(c.id);
    EXPECT_NE(0u, catalog.CreateCatalog()) << c.sid;
    EXPECT_EQ(Sorted(TableFileNames(c.sid)), ListDir(dir.path())) << c.sid;
    // Creating names no catalog: the numeric identifier stays unset.
    EXPECT_EQ(0, catalog.GetServerID());
  }
}

// A receiver finds a catalog by four hexadecimal digits: an identifier
// that needs five would make tables no one opens.
TEST(CreateCatalog, RefusesAServerIdentifierAboveFourHexadecimalDigits) {
  for (unsigned long id : {0x10000ul, 0x12345ul, 0xFFFFFFFFul}) {
    InScratchDir dir;
    CXCatalog catalog;
    catalog.SetServerID(id);
    EXPECT_EQ(0u, catalog.CreateCatalog()) << id;
    EXPECT_TRUE(ListDir(dir.path()).empty()) << id;
  }
}

TEST(CreateCatalog, GivesEachTableItsFieldsInFileOrder) {
  InScratchDir dir;
  CXCatalog catalog;
  catalog.SetServerID(0x01A2);
  ASSERT_NE(0u, catalog.CreateCatalog());
  catalog.CloseCatalog();
  const struct {
    const char* table;
    std::vector<FieldInfo> fields;
  } cases[] = {
      {"CAT_01a2.dbf",
       {{"ID", 'N', 5, 0},
        {"PARENTID", 'N', 5, 0},
        {"NAME", 'C', 30, 0},
        {"SVCID", 'N', 5, 0},
        {"INFOFILE", 'C', 254, 0}}},
      {"SVC_01a2.dbf",
       {{"ID", 'N', 5, 0},
        {"DATACHAN", 'N', 5, 0},
        {"ADDRESS", 'C', 30, 0},
        {"TYPE", 'N', 5, 0},
        {"DATAPATHID", 'C', 254, 0}}},
      {"BRDC01a2.dbf", {{"ID", 'N', 5, 0}, {"ACRONYM", 'C', 30, 0}}},
      {"DPAT01a2.dbf", {{"ID", 'N', 5, 0}, {"BROADID", 'N', 5, 0}, {"DATALINK", 'N', 5, 0}}},
  };
  for (const auto& c : cases) {
    std::vector<FieldInfo> fields = DataFileFields(dir / c.table);
    for (FieldInfo& field : fields) field.name = Upper(field.name);
    EXPECT_EQ(c.fields, fields) << c.table;
  }
}

TEST(CreateCatalog, GivesEachTableItsTag) {
  InScratchDir dir;
  CXCatalog catalog;
  catalog.SetServerID(0x01A2);
  ASSERT_NE(0u, catalog.CreateCatalog());
  catalog.CloseCatalog();
  // Tag names are kept upper case and cut to ten characters.
  const struct {
    const char* index;
    const char* tag;
  } cases[] = {{"CAT_01a2.cdx", "CATID"},
               {"SVC_01a2.cdx", "IDIDX"},
               {"BRDC01a2.cdx", "BROADCASTE"},
               {"DPAT01a2.cdx", "DATAPATHID"}};
  for (const auto& c : cases) {
    // The index is searched as raw bytes, without parsing it. Upper case on both sides makes the
    // match independent of how the tag and expression are spelled.
    const std::string bytes = Upper(ReadFile(dir / c.index));
    EXPECT_NE(std::string::npos, bytes.find(c.tag)) << c.index;
    EXPECT_NE(std::string::npos, bytes.find("DELETED()")) << c.index;
  }
}

TEST(CreateCatalog, EmptiesTablesThatAlreadyHoldRows) {
  InScratchDir dir;
  {
    CXCatalog catalog;
    catalog.SetServerID(7);
    ASSERT_NE(0u, catalog.CreateCatalog());
    CXBroadcaster broadcaster = Broadcaster(1, "B");
    CXDataPath path = DataPath(1, 1, 1);
    CXCatalogSvc service = Service(1, 1, 1, 1, 1, {1});
    CXCatalogCategory category = Category(1, 0, 0, "C", "");
    ASSERT_EQ(1u, catalog.Add(&broadcaster));
    ASSERT_EQ(1u, catalog.Add(&path));
    ASSERT_EQ(1u, catalog.Add(&service));
    ASSERT_EQ(1u, catalog.Add(&category));
  }
  // Shows that a row really reached the file; otherwise the empty tables below would prove
  // nothing.
  ASSERT_EQ(1u, ColumnNumber("BRDC0007", "ID").size());
  CXCatalog again;
  again.SetServerID(7);
  ASSERT_NE(0u, again.CreateCatalog());
  CXBroadcaster broadcaster;
  CXDataPath path;
  CXCatalogSvc service;
  CXCatalogCategory category;
  // The tables are still open from CreateCatalog, so a result of 0 here means that there is no
  // row.
  EXPECT_EQ(0u, again.GetFirst(&broadcaster));
  EXPECT_EQ(0u, again.GetFirst(&path));
  EXPECT_EQ(0u, again.GetFirst(&service));
  EXPECT_EQ(0u, again.GetFirst(&category));
}

// The category table is made before the service table, and the other two come after it. Blocking
// the second therefore shows both halves: what was made stays, and what follows is not attempted.
TEST(CreateCatalog, StopsAtTheFirstTableThatCannotBeCreated) {
  InScratchDir dir;
  // A directory where the service table's data file would go.
  std::filesystem::create_directory(dir / "SVC_01a2.dbf");
  CXCatalog catalog;
  catalog.SetServerID(0x01A2);
  EXPECT_EQ(0u, catalog.CreateCatalog());
  EXPECT_TRUE(FileExists(dir / "CAT_01a2.dbf"));
  EXPECT_TRUE(FileExists(dir / "CAT_01a2.cdx"));
  EXPECT_FALSE(FileExists(dir / "BRDC01a2.dbf"));
  EXPECT_FALSE(FileExists(dir / "DPAT01a2.dbf"));
  // The category table was left open and empty; the later ones untouched.
  CXCatalogCategory category;
  // A result of 0 alone could also mean a closed table. The Add that succeeds next tells the two
  // apart, while the broadcaster's Add fails because its table was never created.
  EXPECT_EQ(0u, catalog.GetFirst(&category));
  CXCatalogCategory added = Category(1, 0, 0, "Root", "");
  EXPECT_EQ(1u, catalog.Add(&added));
  CXBroadcaster broadcaster = Broadcaster(1, "B");
  EXPECT_EQ(0u, catalog.Add(&broadcaster));
  // No last error is set by a failed creation.
  EXPECT_EQ(CXCatalog::NO_ERROR_CODE, catalog.GetLastError(nullptr, 0));
}

}  // namespace
}  // namespace orvanel_test
