// Reading rows goes by the fields' names, wherever a table's file has them:
// a catalog written by another program may order its fields otherwise, and
// one catalog object may read catalogs of different layouts in turn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

struct Column {
  const char* name;
  const char* type;
  unsigned short width;
  const char* value;
};

struct TableLayout {
  const char* file;             // name without extension
  std::vector<Column> columns;  // in file order
};

// The four tables of server 01a2 with one row each. `reversed` puts every
// table's fields in the opposite order and adds a field the catalog does
// not read in front, so that no field is where the catalog's own tables
// have it.
std::vector<TableLayout> Layouts(bool reversed, const char* tag) {
  std::vector<TableLayout> tables = {
      {"CAT_01a2",
       {{"ID", "N", 5, "7"},
        {"ParentID", "N", 5, "3"},
        {"Name", "C", 30, tag},
        {"SvcID", "N", 5, "11"},
        {"InfoFile", "C", 254, "info.htm"}}},
      {"SVC_01a2",
       {{"ID", "N", 5, "11"},
        {"DataChan", "N", 5, "40"},
        {"Address", "C", 30, "ABCDEFGHIJKLMNOPQR"},
        {"Type", "N", 5, "2"},
        {"DataPathID", "C", 254, "5,6,"}}},
      {"BRDC01a2", {{"ID", "N", 5, "9"}, {"Acronym", "C", 30, "BRD"}}},
      {"DPAT01a2", {{"ID", "N", 5, "5"}, {"BroadID", "N", 5, "9"}, {"Datalink", "N", 5, "3"}}},
  };
  if (reversed) {
    for (TableLayout& t : tables) {
      std::vector<Column> columns(t.columns.rbegin(), t.columns.rend());
      columns.insert(columns.begin(), Column{"Spare", "C", 10, "x"});
      t.columns = columns;
    }
  }
  return tables;
}

void MakeTables(const std::string& dir, const std::vector<TableLayout>& tables) {
  for (const TableLayout& t : tables) {
    CXDataBaseL db;
    db.SetTableName((dir + "/" + t.file).c_str());
    db.Reset();
    for (const Column& c : t.columns) ASSERT_EQ(1u, db.AddField(c.name, c.type, c.width, 0));
    ASSERT_EQ(1u, db.AddTag("IdIdx", "ID", ".NOT. DELETED()", 0, 0));
    ASSERT_NE(0u, db.CreateTable());
    ASSERT_EQ(1u, db.AddRecord());
    for (const Column& c : t.columns) ASSERT_EQ(1u, db.WriteField(c.name, c.value));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
  }
}

// What the catalog reads from the first row of each table, as one text.
std::string FirstRows(CXCatalog* catalog) {
  CXCatalogCategory category;
  CXCatalogSvc service;
  CXBroadcaster broadcaster;
  CXDataPath path;
  if (catalog->GetFirst(&category) != 1 || catalog->GetFirst(&service) != 1 ||
      catalog->GetFirst(&broadcaster) != 1 || catalog->GetFirst(&path) != 1) {
    return "<not read>";
  }
  char name[64] = {}, info[64] = {}, acronym[16] = {};
  category.GetName(name, sizeof name);
  category.GetInfoFile(info, sizeof info);
  broadcaster.GetAcronym(acronym, sizeof acronym);
  unsigned short ids[10] = {};
  service.GetDataPathID(ids, sizeof ids);
  return std::to_string(category.GetID()) + " " + std::to_string(category.GetParentID()) + " " +
         name + " " + std::to_string(category.GetSvcID()) + " " + info + " | " +
         std::to_string(service.GetID()) + " " + service.GetEncodedProtocolAddress() + " " +
         std::to_string(service.GetDataChannel()) + " " + std::to_string(service.GetServiceType()) +
         " " + std::to_string(ids[0]) + "," + std::to_string(ids[1]) + "," +
         std::to_string(ids[2]) + " | " + std::to_string(broadcaster.GetID()) + " " + acronym +
         " | " + std::to_string(path.GetID()) + " " + std::to_string(path.GetBroadcasterID()) +
         " " + std::to_string(path.GetDataLinkType());
}

const char kRows[] = "7 3 %s 11 info.htm | 11 ABCDEFGHIJKLMNOPQR 40 2 5,6,0 | 9 BRD | 5 9 3";

std::string Expected(const char* tag) {
  std::string text = kRows;
  return text.replace(text.find("%s"), 2, tag);
}

TEST(CatalogFieldOrder, RowsAreReadByFieldNameInEitherOrderOneCatalogAfterTheOther) {
  ScratchDir own, reversed;
  MakeTables(own.path(), Layouts(false, "own"));
  MakeTables(reversed.path(), Layouts(true, "reversed"));
  CXCatalog catalog;
  // Each catalog read after the other, the same object throughout.
  const std::vector<std::pair<const ScratchDir*, const char*>> turns = {
      {&own, "own"}, {&reversed, "reversed"}, {&own, "own"}};
  for (const auto& turn : turns) {
    catalog.SetCatalogPath(turn.first->path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog()) << turn.second;
    EXPECT_EQ(Expected(turn.second), FirstRows(&catalog)) << turn.second;
    catalog.CloseCatalog();
  }
}

TEST(CatalogFieldOrder, TablesCreatedAfterReadingAnotherLayoutAreReadByTheirOwn) {
  ScratchDir reversed;
  MakeTables(reversed.path(), Layouts(true, "reversed"));
  CXCatalog catalog;
  catalog.SetCatalogPath(reversed.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  ASSERT_EQ(Expected("reversed"), FirstRows(&catalog));
  InScratchDir created;
  catalog.SetServerID(0x01A2);
  ASSERT_NE(0u, catalog.CreateCatalog());
  CXCatalogSvc service = Service(21, 0x01020304ul, 1, 33, 4, {8, 9});
  ASSERT_EQ(1u, catalog.Add(&service));
  CXCatalogSvc read;
  ASSERT_EQ(1u, catalog.GetFirst(&read));
  EXPECT_EQ(21, read.GetID());
  EXPECT_EQ(33u, read.GetDataChannel());
  EXPECT_EQ(4u, read.GetServiceType());
  EXPECT_STREQ(service.GetEncodedProtocolAddress(), read.GetEncodedProtocolAddress());
}

TEST(CatalogFieldOrder, ATableWithoutAFieldTheCatalogReadsFailsTheRead) {
  ScratchDir dir;
  std::vector<TableLayout> tables = Layouts(false, "own");
  tables[1].columns.pop_back();  // the services lose "DataPathID"
  MakeTables(dir.path(), tables);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  CXCatalogSvc service;
  EXPECT_EQ(0u, catalog.GetFirst(&service));
  // The fields before the missing one were given to the record.
  EXPECT_EQ(11, service.GetID());
  EXPECT_EQ(2u, service.GetServiceType());
}

}  // namespace
}  // namespace orvanel_test
