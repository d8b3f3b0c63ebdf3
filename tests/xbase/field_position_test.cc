// Reading a field by its position: the position a name has in the open
// table, and reads by position, of the table or of a view of its current
// row, that give what reads by name give.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/row_view.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Each entry gives name, type and width. The order matters: the tests below use an entry's place
// in this list as the field's position.
const std::vector<std::string> kFields = {"ID:N:5", "Address:C:30", "Count:N:10", "Note:C:254"};

// Every read of field `position` by position, and through a view of the
// current row, beside the same read by name.
void ExpectReadsAgree(CXDataBase* db, int position, const char* name) {
  SCOPED_TRACE(name);
  // The view is taken once and then used between reads of the table itself, so those reads must
  // not disturb it.
  const orvanel::RowView row = db->CurrentRow();
  // Zeroed, so that the string comparisons below stay valid even if a read fails and writes
  // nothing.
  char by_name[32] = {}, by_position[32] = {}, by_row[32] = {};
  EXPECT_EQ(db->ReadField(name, by_name, sizeof by_name),
            db->ReadFieldAt(position, by_position, sizeof by_position));
  EXPECT_EQ(db->ReadField(name, by_name, sizeof by_name),
            row.ReadFieldAt(position, by_row, sizeof by_row));
  EXPECT_STREQ(by_name, by_position);
  EXPECT_STREQ(by_name, by_row);
  // One byte has room for the terminating NUL alone. The three different starting letters make a
  // read that leaves its buffer untouched show up as a mismatch.
  char one_name[1] = {'x'}, one_position[1] = {'y'}, one_row[1] = {'z'};  // cut to nothing
  EXPECT_EQ(db->ReadField(name, one_name, 1), db->ReadFieldAt(position, one_position, 1));
  EXPECT_EQ(db->ReadField(name, one_name, 1), row.ReadFieldAt(position, one_row, 1));
  EXPECT_EQ(one_name[0], one_position[0]);
  EXPECT_EQ(one_name[0], one_row[0]);
  // These start alike, unlike the letters above: a text field may hold no number, and reads that
  // all leave their output alone must still compare equal.
  unsigned long n_name = 99, n_position = 99, n_row = 99;
  EXPECT_EQ(db->ReadField(name, &n_name), db->ReadFieldAt(position, &n_position));
  EXPECT_EQ(db->ReadField(name, &n_name), row.ReadFieldAt(position, &n_row));
  EXPECT_EQ(n_name, n_position);
  EXPECT_EQ(n_name, n_row);
  // The cast gives the null pointer a type, which selects the overload that reads a number. A null
  // output and a buffer size of zero are both refused with 0.
  EXPECT_EQ(0u, db->ReadFieldAt(position, static_cast<unsigned long*>(nullptr)));
  EXPECT_EQ(0u, db->ReadFieldAt(position, by_position, 0));
  EXPECT_EQ(0u, row.ReadFieldAt(position, static_cast<unsigned long*>(nullptr)));
  EXPECT_EQ(0u, row.ReadFieldAt(position, by_row, 0));
}

TEST(FieldPosition, NamesTheFieldsOfTheOpenTableInFileOrder) {
  ScratchDir dir;
  CXDataBaseL db;
  EXPECT_EQ(-1, db.FieldPosition("ID")) << "no table open";
  ASSERT_TRUE(CreateTable(&db, dir / "T", kFields));
  // Letter case is ignored, but the whole name has to match: "Not" is a prefix of "Note" and
  // "Notes" extends it, and both give -1.
  const struct {
    const char* name;
    int position;
  } cases[] = {{"ID", 0},   {"Address", 1}, {"ADDRESS", 1}, {"count", 2},       {"Note", 3},
               {"Not", -1}, {"Notes", -1},  {"", -1},       {"NoSuchField", -1}};
  for (const auto& c : cases) EXPECT_EQ(c.position, db.FieldPosition(c.name)) << c.name;
  EXPECT_EQ(-1, db.FieldPosition(nullptr));
  db.CloseTable();
  EXPECT_EQ(-1, db.FieldPosition("ID")) << "closed";
}

TEST(FieldPosition, ReadsByPositionGiveWhatReadsByNameGive) {
  ScratchDir dir;
  const std::string name = dir / "T";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, kFields));
  const int positions[] = {0, 1, 2, 3};
  const char* const names[] = {"ID", "Address", "Count", "Note"};

  // The record being added, before it is committed.
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("ID", 12));
  ASSERT_EQ(1u, db.WriteField("Address", "  a text longer than the buffers are wide"));
  ASSERT_EQ(1u, db.WriteField("Count", "-4"));
  ASSERT_EQ(1u, db.WriteField("Note", "1234567"));
  // Nothing is committed yet, so these reads must find the values in the pending record.
  for (int i = 0; i < 4; ++i) ExpectReadsAgree(&db, positions[i], names[i]);
  ASSERT_NE(0u, db.PerformChanges());
  // No field of this second record is written, which adds the blank case to the walk below.
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_NE(0u, db.PerformChanges());  // blank fields

  // The walk's rows, the table opened again.
  db.CloseTable();
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  int rows = 0;
  // The walk ends when GoNext stops returning 1, and that leaves the table past its last row. The
  // refusals checked after the loop depend on this state.
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext(), ++rows) {
    for (int i = 0; i < 4; ++i) ExpectReadsAgree(&db, positions[i], names[i]);
  }
  EXPECT_EQ(2, rows);

  // Past the end and outside the fields: nothing to read.
  unsigned long v = 0;
  char text[8];
  EXPECT_EQ(0u, db.ReadFieldAt(0, &v)) << "past the last row";
  EXPECT_EQ(0u, db.CurrentRow().ReadFieldAt(0, &v)) << "past the last row";
  EXPECT_EQ(0u, db.CurrentRow().ReadFieldAt(0, text, sizeof text)) << "past the last row";
  // Back on a valid row, so the refusals that follow can come only from the position. 4 is the
  // first position beyond the four fields.
  ASSERT_EQ(1u, db.GoTop());
  for (int bad : {-1, 4, 1000}) {
    EXPECT_EQ(0u, db.ReadFieldAt(bad, &v)) << bad;
    EXPECT_EQ(0u, db.ReadFieldAt(bad, text, sizeof text)) << bad;
    EXPECT_EQ(0u, db.CurrentRow().ReadFieldAt(bad, &v)) << bad;
    EXPECT_EQ(0u, db.CurrentRow().ReadFieldAt(bad, text, sizeof text)) << bad;
  }
  db.CloseTable();
  EXPECT_EQ(0u, db.ReadFieldAt(0, &v)) << "closed";
  EXPECT_EQ(0u, db.CurrentRow().ReadFieldAt(0, &v)) << "closed";
}

// Runs the same writes on two tables, one by name and one by position, and compares first the
// results of the calls and then the stored records. The results are compared with each other and
// not with 1, because some writes cannot succeed: 100000 has six digits and ID is five wide.
TEST(FieldPosition, WritesByPositionStoreWhatWritesByNameStore) {
  ScratchDir dir;
  enum Kind { kText, kTextWithLength, kInt, kUlong };
  const struct {
    int position;
    Kind kind;
    const char* text;
    long number;
  } writes[] = {
      {0, kInt, nullptr, 12},
      {0, kInt, nullptr, -9999},
      {0, kInt, nullptr, 100000},
      {0, kUlong, nullptr, 65535},
      {0, kText, " 42 ", 0},
      {0, kText, "4x", 0},
      {0, kTextWithLength, "7", 0},
      {1, kText, "an address", 0},
      {1, kInt, nullptr, -3},
      {1, kTextWithLength, "", 0},
      {1, kTextWithLength, "a text longer than its field is wide", 0},
      {2, kUlong, nullptr, 4000000},
      {2, kTextWithLength, "-1.5", 0},
      {3, kTextWithLength, "3,17,", 0},
  };
  const char* const names[] = {"ID", "Address", "Count", "Note"};
  CXDataBaseL by_name, by_position;
  ASSERT_TRUE(CreateTable(&by_name, dir / "N", kFields));
  ASSERT_TRUE(CreateTable(&by_position, dir / "P", kFields));
  // Each write gets a record of its own, so one write cannot hide the effect of another, and a
  // differing row number in the final comparison points to the entry in `writes`.
  for (const auto& w : writes) {
    SCOPED_TRACE(std::string(names[w.position]) + " " +
                 (w.text ? w.text : std::to_string(w.number)));
    ASSERT_EQ(1u, by_name.AddRecord());
    ASSERT_EQ(1u, by_position.AddRecord());
    const char* name = names[w.position];
    switch (w.kind) {
      case kText:
        EXPECT_EQ(by_name.WriteField(name, w.text), by_position.WriteFieldAt(w.position, w.text));
        break;
      case kTextWithLength:
        // The named form finds the end of the text by its NUL, while the positional form is told
        // the length. Both must store the same bytes, also for the empty text and for one longer
        // than its field.
        EXPECT_EQ(by_name.WriteField(name, w.text),
                  by_position.WriteFieldAt(w.position, w.text, std::strlen(w.text)));
        break;
      case kInt:
        // The casts choose the overload. `number` is a long so that one column can serve both the
        // int and the unsigned long cases.
        EXPECT_EQ(by_name.WriteField(name, static_cast<int>(w.number)),
                  by_position.WriteFieldAt(w.position, static_cast<int>(w.number)));
        break;
      case kUlong:
        EXPECT_EQ(by_name.WriteField(name, static_cast<unsigned long>(w.number)),
                  by_position.WriteFieldAt(w.position, static_cast<unsigned long>(w.number)));
        break;
    }
    ASSERT_NE(0u, by_name.PerformChanges());
    ASSERT_NE(0u, by_position.PerformChanges());
  }
  EXPECT_EQ(0u, by_position.WriteFieldAt(4, "x", 1)) << "no such field";
  // Both tables are closed before their data files are read directly from disk.
  by_name.CloseTable();
  by_position.CloseTable();
  DbfFile n, p;
  ASSERT_TRUE(ReadDbf(dir / "N.dbf", &n));
  ASSERT_TRUE(ReadDbf(dir / "P.dbf", &p));
  // Fatal, because the loop below uses the count of one file to index the records of both.
  ASSERT_EQ(n.count, p.count);
  for (uint32_t r = 0; r < n.count; ++r) EXPECT_EQ(n.Record(r), p.Record(r)) << "row " << r;
  // Comparing records covers the data file alone; the index kept alongside it is checked
  // separately here.
  EXPECT_TRUE(IndexMatchesData(dir / "P"));
}

}  // namespace
}  // namespace orvanel_test
