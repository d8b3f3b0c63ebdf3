// Catalogs written by another xBase engine open and walk: every live row
// with its values, the deleted record 2 of each table left out.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"

namespace orvanel_test {
namespace {

// Every value is closed by "|", the last one too, so an empty value still shows and a list nested
// as one value ends in "||": {"4", "13"} gives "4|13|".
std::string Row(const std::vector<std::string>& values) {
  std::string row;
  for (const std::string& value : values) row += value + "|";
  return row;
}

std::string N(unsigned long value) { return std::to_string(value); }

// Holds one table's rows per list, each row flattened by Row. FixtureRows and Walk both fill it,
// so their columns must be listed in the same order.
struct Expected {
  std::vector<std::string> categories, services, broadcasters, data_paths;
};

// The values the fixtures' README gives for row i of n.
Expected FixtureRows(unsigned long n) {
  Expected e;
  for (unsigned long i = 1; i <= n; ++i) {
    if (i == 2) continue;  // marked deleted
    // The parent is half the row number, rounded down, and the service number runs backwards: row
    // 3 of 10 is "3|1|Name3|8|info3.txt|", row 1 has parent 0.
    e.categories.push_back(
        Row({N(i), N(i / 2), "Name" + N(i), N(n + 1 - i), "info" + N(i) + ".txt"}));
    char address[32];
    // The number is padded to six digits, which makes 18 characters for the row counts used here.
    std::snprintf(address, sizeof address, "ADDR%06lu-ABCDEFG", i);
    // Two identifiers are set and zeros fill the list up to ten, as Walk's list must match entry
    // for entry: row 3 gives 4, 13 and eight zeros.
    std::vector<std::string> paths = {N(i % 5 + 1), N(i + 10)};
    for (int k = 2; k < 10; ++k) paths.push_back("0");
    // Identifiers fall as rows rise, from n down to 1, so row i of the categories names the
    // service in row i.
    e.services.push_back(Row({N(n + 1 - i), address, N(i % 1000), N(i % 4 + 1), Row(paths)}));
    e.broadcasters.push_back(Row({N(i), "BR" + N(i)}));
    e.data_paths.push_back(Row({N(i), N((i - 1) % 3 + 1), N(2 * i)}));
  }
  return e;
}

// Any result other than 1 ends a loop, so a read that fails midway shows up as missing rows in the
// comparison.
Expected Walk(CXCatalog* catalog) {
  Expected e;
  CXCatalogCategory category;
  for (unsigned long r = catalog->GetFirst(&category); r == 1; r = catalog->GetNext(&category)) {
    char name[256], info[256];
    category.GetName(name, sizeof name);
    category.GetInfoFile(info, sizeof info);
    e.categories.push_back(
        Row({N(category.GetID()), N(category.GetParentID()), name, N(category.GetSvcID()), info}));
  }
  CXCatalogSvc service;
  for (unsigned long r = catalog->GetFirst(&service); r == 1; r = catalog->GetNext(&service)) {
    std::vector<std::string> paths;
    for (unsigned short id : DataPaths(&service)) paths.push_back(N(id));
    e.services.push_back(
        Row({N(service.GetID()), service.GetEncodedProtocolAddress(), N(service.GetDataChannel()),
             N(service.GetServiceType()), Row(paths)}));
  }
  CXBroadcaster broadcaster;
  for (unsigned long r = catalog->GetFirst(&broadcaster); r == 1;
       r = catalog->GetNext(&broadcaster)) {
    e.broadcasters.push_back(Row({N(broadcaster.GetID()), broadcaster.GetAcronym()}));
  }
  CXDataPath path;
  for (unsigned long r = catalog->GetFirst(&path); r == 1; r = catalog->GetNext(&path)) {
    e.data_paths.push_back(Row({N(path.GetID()), N(path.GetBroadcasterID()),
                                N(static_cast<unsigned long>(path.GetDataLinkType()))}));
  }
  return e;
}

TEST(CatalogFixtures, OpenAndWalkCatalogsOfAnotherEngine) {
  const struct {
    const char* folder;
    unsigned short id;
    unsigned long rows;
  } cases[] = {{"n10", 0x0012, 10}, {"n500", 0x01A2, 500}};
  for (const auto& c : cases) {
    // A copy: closing a catalog packs its tables.
    ScratchDir dir;
    CopyDirFiles(FixturesDir() + "/xbase/" + c.folder, dir.path());
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog()) << c.folder;
    // No identifier was set on this object, so the value can only come from opening the catalog.
    EXPECT_EQ(c.id, catalog.GetServerID());
    const Expected expected = FixtureRows(c.rows);
    const Expected walked = Walk(&catalog);
    // Both sides are sorted because the test checks which rows are found, not the order of the
    // walk.
    EXPECT_EQ(Sorted(expected.categories), Sorted(walked.categories)) << c.folder;
    EXPECT_EQ(Sorted(expected.services), Sorted(walked.services)) << c.folder;
    EXPECT_EQ(Sorted(expected.broadcasters), Sorted(walked.broadcasters)) << c.folder;
    EXPECT_EQ(Sorted(expected.data_paths), Sorted(walked.data_paths)) << c.folder;
  }
}

}  // namespace
}  // namespace orvanel_test
