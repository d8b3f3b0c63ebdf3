// Catalog tables written by another xBase engine open, walk and take rows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Checks that table files made by another engine can be read exactly and then extended through
// CXDataBaseL. Each expected row is computed from its row number, so nothing is stored beside the
// fixtures but a rule per table. The first test checks the files as delivered, walks them through
// ExpectRows and compares their bytes after closing. The second commits new rows to the service
// table, then checks index and row count. Both work on scratch copies, and row 2, marked deleted,
// must never appear in a walk.
struct FixtureSet {
  const char* folder;
  const char* server;
  unsigned long rows;
};

const FixtureSet kSets[] = {{"n10", "0012", 10}, {"n500", "01a2", 500}};

struct Column {
  const char* field;
  bool numeric;
};

struct TableSpec {
  const char* prefix;
  // Values must stand in the order of `columns`, since ExpectRows pairs the two by position.
  std::vector<Column> columns;
  // The values of row i (1-based) of n, as texts.
  std::vector<std::string> (*row)(unsigned long i, unsigned long n);
};

// Takes at most six digits, because 6 - s.size() is unsigned and would wrap; 42 gives 000042.
std::string Pad6(unsigned long i) {
  std::string s = std::to_string(i);
  return std::string(6 - s.size(), '0') + s;
}

const TableSpec kTables[] = {
    {"CAT_",
     {{"ID", true}, {"ParentID", true}, {"Name", false}, {"SvcID", true}, {"InfoFile", false}},
     [](unsigned long i, unsigned long n) {
       return std::vector<std::string>{std::to_string(i), std::to_string(i / 2),
                                       "Name" + std::to_string(i), std::to_string(n + 1 - i),
                                       "info" + std::to_string(i) + ".txt"};
     }},
    {"SVC_",
     {{"ID", true}, {"DataChan", true}, {"Address", false}, {"Type", true}, {"DataPathID", false}},
     [](unsigned long i, unsigned long n) {
       // IDs fall as records rise, so record order and key order are opposite. Row 3 of 10 is ID
       // 8, channel 3, ADDR000003-ABCDEFG, type 4, path "4,13,".
       return std::vector<std::string>{
           std::to_string(n + 1 - i), std::to_string(i % 1000), "ADDR" + Pad6(i) + "-ABCDEFG",
           std::to_string(i % 4 + 1),
           std::to_string(i % 5 + 1) + "," + std::to_string(i + 10) + ","};
     }},
    {"BRDC",
     {{"ID", true}, {"Acronym", false}},
     [](unsigned long i, unsigned long) {
       return std::vector<std::string>{std::to_string(i), "BR" + std::to_string(i)};
     }},
    {"DPAT",
     {{"ID", true}, {"BroadID", true}, {"Datalink", true}},
     [](unsigned long i, unsigned long) {
       return std::vector<std::string>{std::to_string(i), std::to_string((i - 1) % 3 + 1),
                                       std::to_string(2 * i)};
     }},
};

// Walks an open table and checks every row against the fixture's rule.
void ExpectRows(CXDataBaseL* db, const TableSpec& t, unsigned long n) {
  // Counts fixture rows, not rows walked: with n = 10 the walk yields nine rows, i goes 1, 3, ...
  // 10 and ends at 11.
  unsigned long i = 1;
  for (unsigned long r = db->GoTop(); r == 1; r = db->GoNext()) {
    if (i == 2) ++i;  // record 2 is marked deleted
    // A fatal failure here leaves only this helper; the calling test runs on.
    ASSERT_LE(i, n);
    std::vector<std::string> want = t.row(i, n);
    for (size_t c = 0; c < t.columns.size(); ++c) {
      const Column& col = t.columns[c];
      SCOPED_TRACE(std::string(col.field) + " of row " + std::to_string(i));
      if (col.numeric) {
        unsigned long v = 0;
        ASSERT_EQ(1u, db->ReadField(col.field, &v));
        EXPECT_EQ(want[c], std::to_string(v));
      } else {
        char buf[254];
        ASSERT_EQ(1u, db->ReadField(col.field, buf, sizeof(buf)));
        EXPECT_EQ(want[c], buf);
      }
    }
    ++i;
  }
  EXPECT_EQ(n + 1, i) << "rows walked";
}

TEST(FixturesTest, TablesOfAnotherEngineWalkWithTheirValues) {
  for (const FixtureSet& set : kSets) {
    ScratchDir dir;
    CopyDirFiles(FixturesDir() + "/xbase/" + set.folder, dir.path());
    for (const TableSpec& t : kTables) {
      const std::string name = dir / (std::string(t.prefix) + set.server);
      SCOPED_TRACE(name);
      // Must come before the store opens the table, while the index is still the one delivered.
      EXPECT_TRUE(IndexMatchesData(name)) << "the engine's own index";
      std::vector<orvanel::TableFinding> findings;
      ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings).code());
      for (const auto& f : findings) ADD_FAILURE() << f.file << ": " << f.text;
      const std::string dbf = ReadFile(name + ".dbf");
      const std::string cdx = ReadFile(name + ".cdx");
      {
        // The inner scope destroys db, and so closes the table, before the files are read again.
        CXDataBaseL db;
        db.SetTableName(name.c_str());
        ASSERT_EQ(1u, db.OpenTable());
        ExpectRows(&db, t, set.rows);
        // As the catalog's destructor closes: the deleted row 2 stays, for
        // nothing was written.
        db.SetPackOn();
        db.SetFlushOn();
      }
      // Comparing inside EXPECT_TRUE keeps the binary contents out of a failure message.
      EXPECT_TRUE(dbf == ReadFile(name + ".dbf")) << "data file changed";
      EXPECT_TRUE(cdx == ReadFile(name + ".cdx")) << "index changed";
    }
  }
}

TEST(FixturesTest, TablesOfAnotherEngineTakeNewRows) {
  for (const FixtureSet& set : kSets) {
    ScratchDir dir;
    CopyDirFiles(FixturesDir() + "/xbase/" + set.folder, dir.path());
    const std::string name = dir / (std::string("SVC_") + set.server);
    SCOPED_TRACE(name);
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      for (int k = 0; k < 40; ++k) {
        // Each row gets its own PerformChanges, so the index takes the 40 keys one commit at a
        // time. k = 1 gives 37, an ID the 500-row set already holds, so equal keys are covered; k
        // = 33 wraps to 21.
        ASSERT_EQ(1u, db.AddRecord());
        // Keys land before, among and after the engine's keys.
        ASSERT_EQ(1u, db.WriteField("ID", (k * 37) % 1200));
        ASSERT_EQ(1u, db.WriteField("Address", "NEW"));
        ASSERT_NE(0u, db.PerformChanges());
      }
    }
    EXPECT_TRUE(IndexMatchesData(name));
    // The deleted row 2 is the one subtracted: 49 rows for the small set, 539 for the large.
    EXPECT_EQ(set.rows - 1 + 40, WalkTable(name, {"ID"}).size());
  }
}

}  // namespace
}  // namespace orvanel_test
