// What lies past the rows a data file's header counts. Our writer commits
// a row before it counts it, so a writer killed inside a commit leaves at
// most one row's worth there: the next writer and a repair drop it, the
// check warns. Two or more whole rows are another writer's (an engine that
// takes the count from the file's size shows them): the check calls them an
// error, the writer refuses the table, a repair counts them in. Each side
// of both boundaries, for the writer, the check and the repair.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

using orvanel::TableFinding;

const size_t kRecord = 1 + 5 + 10;
const char kEnd = '\x1a';

// A row of the table's layout, as another writer would have written it.
std::string Row(int id, char flag = ' ') {
  std::string id_text = std::to_string(id);
  return std::string(1, flag) + std::string(5 - id_text.size(), ' ') + id_text + "extra     ";
}

struct Case {
  const char* what;
  std::string tail;      // what follows the 3 counted rows (the sound file has an end mark)
  const char* finding;   // the check's finding on the data file; "" for none
  bool error;            // the finding is an error
  unsigned long writer;  // AddRecord's refusal; 0: it takes the table
  unsigned long repair;  // RepairTable's result
  uint32_t rows_after;   // the rows the repaired table holds
};

const Case kCases[] = {
    {"an end mark alone", std::string(1, kEnd), "", false, 0, 0, 3},
    {"nothing at all", "", "no end mark after the last row", false, 0, 0, 3},
    {"a commit cut inside its row", Row(4).substr(0, 7),
     "7 bytes past the header's count (an unfinished commit)", false, 0, 0, 3},
    {"one whole row, its end mark written", Row(4) + kEnd,
     "16 bytes past the header's count (an unfinished commit)", false, 0, 0, 3},
    {"one whole row, no end mark", Row(4),
     "16 bytes past the header's count (an unfinished commit)", false, 0, 0, 3},
    {"one row and a byte short of the next", Row(4) + Row(5).substr(0, kRecord - 1),
     "31 bytes past the header's count (an unfinished commit)", false, 0, 0, 3},
    {"two whole rows", Row(4) + Row(5) + kEnd, "2 whole rows past the header's count", true, 13, 0,
     5},
    {"two whole rows, no end mark", Row(4) + Row(5), "2 whole rows past the header's count", true,
     13, 0, 5},
    {"two whole rows and part of a third", Row(4) + Row(5) + Row(6).substr(0, 9),
     "2 whole rows past the header's count", true, 13, 0, 5},
    {"three whole rows, one marked deleted", Row(4) + Row(5, '*') + Row(6) + kEnd,
     "3 whole rows past the header's count", true, 13, 0, 6},
    {"two whole rows, a flag neither blank nor *", Row(4) + Row(5, 'X') + kEnd,
     "2 whole rows past the header's count", true, 13, 13, 3},
    {"two whole rows, a number that is none", Row(4) + "  12a4extra     " + kEnd,
     "2 whole rows past the header's count", true, 13, 13, 3},
};

TEST(RowsPastTheCount, TheWriterTheCheckAndRepairEachSideOfTheBoundaries) {
  ScratchDir dir;
  const std::string name = dir / "T";
  std::string sound_dbf, sound_cdx;
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "NAME:C:10"}));
    for (int id = 1; id <= 3; ++id) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", id));
      ASSERT_NE(0u, db.PerformChanges());
    }
    db.CloseTable();
    sound_dbf = ReadFile(name + ".dbf");
    sound_cdx = ReadFile(name + ".cdx");
  }
  ASSERT_EQ(kEnd, sound_dbf.back());
  const std::string rows = sound_dbf.substr(0, sound_dbf.size() - 1);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string dbf = rows + c.tail;
    WriteFile(name + ".dbf", dbf);
    WriteFile(name + ".cdx", sound_cdx);

    std::vector<TableFinding> found;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &found).code());
    if (*c.finding == '\0') {
      EXPECT_TRUE(found.empty()) << found[0].text;
    } else {
      ASSERT_FALSE(found.empty());
      EXPECT_EQ(name + ".dbf", found[0].file);
      EXPECT_EQ(c.finding, found[0].text);
      EXPECT_EQ(c.error ? TableFinding::kError : TableFinding::kWarning, found[0].severity);
    }
    EXPECT_TRUE(dbf == ReadFile(name + ".dbf")) << "the check changed the data file";

    {
      // The library's next writer: it takes the table, or refuses it and
      // changes nothing.
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      EXPECT_EQ(c.writer == 0 ? 1u : 0u, db.AddRecord());
      EXPECT_EQ(c.writer, db.GetLastSystemError());
      db.CloseTable();
      if (c.writer != 0) {
        EXPECT_TRUE(dbf == ReadFile(name + ".dbf"));
        EXPECT_TRUE(sound_cdx == ReadFile(name + ".cdx"));
      } else {
        EXPECT_EQ(rows + kEnd, ReadFile(name + ".dbf").substr(0, rows.size()) + kEnd);
        EXPECT_EQ(rows.size() + 1, ReadFile(name + ".dbf").size()) << "mended by the writer";
      }
    }

    WriteFile(name + ".dbf", dbf);
    WriteFile(name + ".cdx", sound_cdx);
    std::vector<std::string> repairs;
    EXPECT_EQ(c.repair, orvanel::RepairTable(name.c_str(), &repairs).code());
    if (c.repair != 0) {
      EXPECT_TRUE(dbf == ReadFile(name + ".dbf")) << "a refused repair changes nothing";
      EXPECT_TRUE(sound_cdx == ReadFile(name + ".cdx"));
      continue;
    }
    // Every line names a finding of the check, in its words and counts.
    EXPECT_EQ(found.empty(), repairs.empty());
    for (const std::string& line : repairs) {
      bool named = false;
      for (const TableFinding& f : found) named = named || line.find(f.text) != std::string::npos;
      EXPECT_TRUE(named) << line;
    }
    std::vector<TableFinding> after;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &after).code());
    EXPECT_TRUE(after.empty()) << after[0].text;
    EXPECT_TRUE(IndexMatchesData(name));
    const std::string repaired = ReadFile(name + ".dbf");
    EXPECT_EQ(sound_dbf.size() - 1 + (c.rows_after - 3) * kRecord + 1, repaired.size());
    // Rows counted in are the bytes that were there.
    EXPECT_TRUE(dbf.substr(32 + 2 * 32 + 1, c.rows_after * kRecord) ==
                repaired.substr(32 + 2 * 32 + 1, c.rows_after * kRecord));
    EXPECT_EQ(
        c.rows_after - (c.what == std::string("three whole rows, one marked deleted") ? 1 : 0),
        WalkTable(name, {"ID"}).size());
  }
}

}  // namespace
}  // namespace orvanel_test
