// Every single-bit flip of the first 32 bytes of each catalog table's data
// file header ends in one of two ways: the check reports an error and a
// repair refuses the table, changing nothing; or the check finds nothing
// wrong or the repair mends what it found, and the table then checks clean
// with every row it holds read as it was written. No flip gets a table
// whose rows read shifted sealed as sound.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/catalog_records.h"
#include "support/test_support.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_check.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

using orvanel::TableFinding;

// Each row of table `name` as the texts of all its fields, joined by "|";
// false when the table does not open.
bool ReadRows(const std::string& name, std::vector<std::string>* rows) {
  rows->clear();
  std::unique_ptr<orvanel::TableFile> file;
  if (!orvanel::TableFile::Open((name + ".dbf").c_str(), &file).ok()) return false;
  std::vector<std::string> fields;
  for (const orvanel::FieldInfo& f : file->fields()) fields.push_back(f.name);
  file.reset();
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) return false;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
    std::string row;
    for (const std::string& field : fields) {
      char text[256] = {};
      if (db.ReadField(field.c_str(), text, sizeof text) != 1) return false;
      row += std::string(text) + "|";
    }
    rows->push_back(row);
  }
  db.CloseTable();
  return true;
}

bool AnyError(const std::vector<TableFinding>& findings) {
  for (const TableFinding& f : findings) {
    if (f.severity == TableFinding::kError) return true;
  }
  return false;
}

std::string Describe(const std::vector<TableFinding>& findings) {
  std::string text;
  for (const TableFinding& f : findings) text += f.text + "\n";
  return text;
}

// A catalog of five rows a table: an odd count, so that the flips of the
// count's low bits lower it by one (an unfinished commit's shape), raise it
// (rows lost) and lower it by more (rows past the count).
void MakeCatalog(const std::string& dir) {
  InDirectory in(dir);
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetDBPath(dir.c_str());
  ASSERT_NE(0u, catalog.CreateCatalog());
  for (unsigned short id = 1; id <= 5; ++id) {
    CXCatalogSvc service = Service(id, 0x0A000000ul + id, 1, id, 2, {1, 2});
    CXCatalogCategory category = Category(id, 1, id, "Entry " + std::to_string(id), "e.htm");
    CXBroadcaster broadcaster = Broadcaster(id, "B");
    CXDataPath path = DataPath(id, 1, 3);
    ASSERT_EQ(1u, catalog.Add(&service));
    ASSERT_EQ(1u, catalog.Add(&category));
    ASSERT_EQ(1u, catalog.Add(&broadcaster));
    ASSERT_EQ(1u, catalog.Add(&path));
  }
}

TEST(HeaderFlip, EveryFlipOfTheFirst32BytesIsRefusedOrMendedWithRowsReadRight) {
  ScratchDir scratch;
  const std::string made = scratch / "made";
  std::filesystem::create_directories(made);
  MakeCatalog(made);
  int refused = 0, mended = 0, unchanged = 0;
  for (const char* table : {"CAT_0012", "SVC_0012", "BRDC0012", "DPAT0012"}) {
    const std::string dbf = ReadFile(made + "/" + table + ".dbf");
    const std::string cdx = ReadFile(made + "/" + table + ".cdx");
    std::vector<std::string> written;
    ASSERT_TRUE(ReadRows(made + "/" + table, &written));
    ASSERT_EQ(5u, written.size());
    const std::string dir = scratch / table;
    std::filesystem::create_directories(dir);
    const std::string name = dir + "/" + table;
    for (int bit = 0; bit < 32 * 8; ++bit) {
      SCOPED_TRACE(std::string(table) + ", byte " + std::to_string(bit / 8) + ", bit " +
                   std::to_string(bit % 8));
      std::string flipped = dbf;
      flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
      WriteFile(name + ".dbf", flipped);
      WriteFile(name + ".cdx", cdx);

      std::vector<TableFinding> findings;
      ASSERT_TRUE(orvanel::CheckTable(name.c_str(), &findings).ok());
      if (!findings.empty()) {
        std::vector<std::string> repairs;
        const orvanel::Status repair = orvanel::RepairTable(name.c_str(), &repairs);
        if (!repair.ok()) {
          // Refused: reported as an error, and nothing changed.
          EXPECT_TRUE(AnyError(findings)) << Describe(findings);
          EXPECT_TRUE(flipped == ReadFile(name + ".dbf"));
          EXPECT_TRUE(cdx == ReadFile(name + ".cdx"));
          ++refused;
          continue;
        }
        findings.clear();
        ASSERT_TRUE(orvanel::CheckTable(name.c_str(), &findings).ok());
        EXPECT_TRUE(findings.empty()) << "after the repair:\n" << Describe(findings);
        ++mended;
      } else {
        ++unchanged;
      }
      // Every row the table holds is the row written there; a count
      // lowered by one drops the last, as an unfinished commit's.
      std::vector<std::string> rows;
      ASSERT_TRUE(ReadRows(name, &rows));
      EXPECT_GE(rows.size(), 4u);
      EXPECT_LE(rows.size(), written.size());
      for (size_t r = 0; r < rows.size() && r < written.size(); ++r) {
        EXPECT_EQ(written[r], rows[r]) << "row " << r + 1;
      }
    }
  }
  std::printf("%d flips refused, %d mended, %d left readable as they were\n", refused, mended,
              unchanged);
  EXPECT_GT(refused, 0);
  EXPECT_GT(mended, 0);
}

}  // namespace
}  // namespace orvanel_test
