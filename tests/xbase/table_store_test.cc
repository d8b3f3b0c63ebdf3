/*
 * Drives CXDataBaseL against real .dbf and .cdx files in a fresh ScratchDir per case, then judges
 * the result from outside the object. A row goes in through AddRecord, WriteField and
 * PerformChanges in that order; a later AddRecord or a close drops whatever was not committed.
 * Results are read back with GoTop, GoNext and ReadField, through WalkTable, or as raw bytes
 * through DbfFile. IndexMatchesData then checks that the index agrees with the data file. Many
 * writers sit in an inner block, so that their destructor closes the table before the files are
 * compared. MarkDeleted and the spoil functions edit the files directly, to set up states the
 * object has to cope with on opening.
 */
#include "xbase/table_store.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "support/store_files.h"
#include "platform/system_error.h"

namespace orvanel_test {
namespace {

// Adds a service-like row and commits it.
void AddService(CXDataBase* db, int id, const std::string& address) {
  // A failed ASSERT returns from this helper alone; the calling test records the fatal failure but
  // carries on.
  ASSERT_EQ(1u, db->AddRecord());
  ASSERT_EQ(1u, db->WriteField("ID", id));
  // Channels run from 0 to 6, so id 9 gets channel 2. The cast selects the unsigned long overload
  // of WriteField.
  ASSERT_EQ(1u, db->WriteField("DataChan", static_cast<unsigned long>(id % 7)));
  ASSERT_EQ(1u, db->WriteField("Address", address.c_str()));
  ASSERT_EQ(1u, db->WriteField("Type", 3));
  ASSERT_EQ(1u, db->WriteField("DataPathID", "1,2,"));
  // The tests ask of PerformChanges just that it is nonzero, while most other calls are held to
  // exactly 1.
  ASSERT_NE(0u, db->PerformChanges());
}

// Lists the ID texts in the order a walk meets the rows. Rows marked deleted are skipped, which
// the pack tests rely on to learn what must survive.
std::vector<std::string> Ids(const std::string& name) {
  return WalkTable(name, {"ID"});
}

// Marks 0-based records deleted in the data file, behind the store's back.
void MarkDeleted(const std::string& name, const std::vector<uint32_t>& rows) {
  // The index is not touched here, so a tag that filters out deleted rows is out of step
  // afterwards until the table is opened or repaired.
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  // A record begins with its one-byte deletion flag, so the start of the record is the byte to
  // change. With a lone N(5) field a record is 6 bytes long, and row 1 has its flag at
  // header_length + 6. Rows count from 0 and must be below the record count.
  for (uint32_t r : rows) dbf.bytes[dbf.header_length + r * dbf.record_length] = '*';
  WriteFile(name + ".dbf", dbf.bytes);
}

// Selects the WriteField overload a case goes through: const char*, int or unsigned long.
enum Kind { kText, kInt, kUlong };

// One write to one field and what must come of it. For kText the text member is written and number
// is ignored; for the other kinds it is the reverse.
struct RoundTrip {
  const char* field;
  Kind kind;
  std::string text;
  long long number;
  bool stored;            // WriteField's result is 1
  std::string read_back;  // the text a walk reads ("" after a refusal)
};

// Case i is written to row i with i as its ID, so the second half can pair rows with cases by
// counting. The values sit on either side of what a field's width can hold.
TEST(TableStoreTest, ValuesRoundTripAtEveryWidthLimit) {
  ScratchDir dir;
  const std::string name = dir / "LIMITS";
  // The widest number read back: callers keep 32 bits on every platform.
  const std::string max_ulong = std::to_string(UINT32_MAX);
  // Numbers that need more characters than the field has are refused, the sign included: -9999
  // fills N5 exactly, -10000 needs six. Text for a number field must be a number and loses its
  // outer blanks, so " -45 " reads back as "-45". Text for a character field is cut instead of
  // refused, and trailing blanks vanish because they cannot be told from padding.
  const std::vector<RoundTrip> cases = {
      {"N1", kInt, "", 0, true, "0"},
      {"N1", kInt, "", 9, true, "9"},
      {"N1", kInt, "", 10, false, ""},
      {"N1", kInt, "", -1, false, ""},
      {"N5", kInt, "", 99999, true, "99999"},
      {"N5", kInt, "", -9999, true, "-9999"},
      {"N5", kInt, "", -10000, false, ""},
      {"N5", kUlong, "", 65535, true, "65535"},
      {"N5", kUlong, "", 100000, false, ""},
      {"N5", kText, "123", 0, true, "123"},
      {"N5", kText, " -45 ", 0, true, "-45"},
      {"N5", kText, "abc", 0, false, ""},
      {"N5", kText, "123456", 0, false, ""},
      {"N5", kText, "", 0, true, ""},
      {"N20", kUlong, "", UINT32_MAX, true, max_ulong},
      {"N20", kInt, "", INT_MIN, true, std::to_string(INT_MIN)},
      {"C1", kText, "x", 0, true, "x"},
      {"C1", kText, "xyz", 0, true, "x"},
      {"C30", kText, "  leading blanks stay", 0, true, "  leading blanks stay"},
      {"C30", kText, "trailing go   ", 0, true, "trailing go"},
      {"C30", kInt, "", -42, true, "-42"},
      {"C254", kText, std::string(254, 'a'), 0, true, std::string(254, 'a')},
      {"C254", kText, std::string(300, 'b'), 0, true, std::string(254, 'b')},
  };
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name,
                            {"ID:N:5", "N1:N:1", "N5:N:5", "N20:N:20", "C1:C:1",
                             "C30:C:30", "C254:C:254"}));
    for (size_t i = 0; i < cases.size(); ++i) {
      const RoundTrip& c = cases[i];
      SCOPED_TRACE(std::string(c.field) + " case " + std::to_string(i));
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", static_cast<int>(i)));
      unsigned long result = 0;
      if (c.kind == kText) result = db.WriteField(c.field, c.text.c_str());
      if (c.kind == kInt) {
        // The int cases stay within int, down to INT_MIN, so this cast loses nothing.
        result = db.WriteField(c.field, static_cast<int>(c.number));
      }
      if (c.kind == kUlong) {
        result = db.WriteField(c.field, static_cast<unsigned long>(c.number));
      }
      EXPECT_EQ(c.stored ? 1u : 0u, result);
      // The row is committed even when the write was refused. It then holds a blank field, and the
      // rows stay lined up with the cases.
      ASSERT_NE(0u, db.PerformChanges());
    }
    // The rows are read back through a second object, so the values come from the files and not
    // from a record still held in memory.
    db.CloseTable();
  }
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  size_t i = 0;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext(), ++i) {
    ASSERT_LT(i, cases.size());
    const RoundTrip& c = cases[i];
    SCOPED_TRACE(std::string(c.field) + " case " + std::to_string(i));
    // Room for the widest field, 254 characters, and its terminator, so no text is cut by the
    // buffer here.
    char buf[300];
    ASSERT_EQ(1u, db.ReadField(c.field, buf, sizeof(buf)));
    EXPECT_EQ(c.read_back, buf);
    // A starting value that no case expects, so a read that reports success without storing a
    // number is noticed. A blank number field must give 0.
    unsigned long number = 12345;
    if (c.field[0] == 'N') {
      unsigned long expected = 0;
      if (c.read_back == max_ulong) {
        expected = UINT32_MAX;
      } else if (!c.read_back.empty()) {
        // Negative numbers wrap on conversion to unsigned long, and ReadField must wrap the same
        // way: "-45" is expected as 0UL - 45.
        expected = static_cast<unsigned long>(std::stoll(c.read_back));
      }
      ASSERT_EQ(1u, db.ReadField(c.field, &number));
      EXPECT_EQ(expected, number);
    }
  }
  // The loop ends at the first GoNext that is not 1, so a walk that stopped early would pass
  // unnoticed without this count.
  EXPECT_EQ(cases.size(), i);
  db.CloseTable();
  EXPECT_TRUE(IndexMatchesData(name));
}

// A negative number read as unsigned long comes back as its two's complement value, whether it was
// kept in a number field or as text.
TEST(TableStoreTest, NumbersReadBackAsTheirValue) {
  ScratchDir dir;
  const std::string name = dir / "NUMS";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "V:N:10", "T:C:10"}));
  const struct {
    int written;
    // Written as a subtraction so that it holds for either width of long: 4294967291 where long
    // has 32 bits, 2^64 - 5 where it has 64.
    unsigned long read;
  } cases[] = {{0, 0}, {7, 7}, {65535, 65535}, {-5, 0UL - 5}};
  for (const auto& c : cases) {
    ASSERT_EQ(1u, db.AddRecord());
    // The four rows share the key 1. Equal keys must be accepted, and the walk must still give the
    // rows in the order they were added.
    ASSERT_EQ(1u, db.WriteField("ID", 1));
    ASSERT_EQ(1u, db.WriteField("V", c.written));
    ASSERT_EQ(1u, db.WriteField("T", c.written));
    ASSERT_NE(0u, db.PerformChanges());
  }
  size_t i = 0;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext(), ++i) {
    // 99 is not among the expected values, so a variable left unset cannot pass for a right
    // answer.
    unsigned long v = 99, t = 99;
    EXPECT_EQ(1u, db.ReadField("V", &v));
    EXPECT_EQ(1u, db.ReadField("T", &t));  // a number kept as text
    EXPECT_EQ(cases[i].read, v);
    EXPECT_EQ(cases[i].read, t);
  }
  EXPECT_EQ(4u, i);
}

// The size passed to ReadField includes the terminator, and a text that does not fit is cut while
// the call still returns 1.
TEST(TableStoreTest, TextsLongerThanTheBufferAreCutToFit) {
  ScratchDir dir;
  const std::string name = dir / "CUT";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "INFO:C:254"}));
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("INFO", std::string(254, 'z').c_str()));
  ASSERT_NE(0u, db.PerformChanges());
  ASSERT_EQ(1u, db.GoTop());
  // One byte too small for the 254 characters and a terminator, so 253 of them must arrive.
  char buf[254];
  ASSERT_EQ(1u, db.ReadField("INFO", buf, sizeof(buf)));
  EXPECT_EQ(std::string(253, 'z'), buf);
  // A buffer of one byte has room for the terminator alone. The '#' shows whether it was written.
  char one[1] = {'#'};
  ASSERT_EQ(1u, db.ReadField("INFO", one, 1));
  EXPECT_EQ('\0', one[0]);
  // With no room even for a terminator, or no buffer at all, the read is refused.
  EXPECT_EQ(0u, db.ReadField("INFO", buf, 0));
  EXPECT_EQ(0u, db.ReadField("INFO", nullptr, 10));
}

// Follows one object from no record, through a record being added, to a committed row and past the
// end of the walk, checking at each point what reads and writes return.
TEST(TableStoreTest, FieldsNeedACurrentRecordAndAKnownName) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
  char buf[64];
  unsigned long v = 0;
  EXPECT_EQ(0u, db.WriteField("ID", 1));  // no record added yet
  EXPECT_EQ(0u, db.WriteField("Address", "x"));
  EXPECT_EQ(0u, db.ReadField("ID", buf, sizeof(buf)));
  EXPECT_EQ(0u, db.PerformChanges());

  ASSERT_EQ(1u, db.AddRecord());
  EXPECT_EQ(0u, db.WriteField("NoSuchField", 1));
  EXPECT_EQ(0u, db.WriteField("Address", static_cast<const char*>(nullptr)));
  EXPECT_EQ(0u, db.WriteField(nullptr, 1));
  EXPECT_EQ(1u, db.WriteField("datachan", 4));  // names are case-insensitive
  EXPECT_EQ(1u, db.WriteField("ADDRESS", "abc"));
  ASSERT_NE(0u, db.PerformChanges());
  // The first commit ended the record being added, so there is nothing left to commit and the
  // second call gives 0.
  EXPECT_EQ(0u, db.PerformChanges()) << "committed twice";

  // Moves from the finished addition onto the stored row, so the reads below need a walk's
  // position.
  ASSERT_EQ(1u, db.GoTop());
  EXPECT_EQ(1u, db.ReadField("DATACHAN", &v));
  EXPECT_EQ(4u, v);
  EXPECT_EQ(0u, db.ReadField("NoSuchField", &v));
  // Here the failure is an error code, not 0. A caller must therefore compare the result with 1;
  // testing for nonzero would take this for success.
  EXPECT_EQ(orvanel::system_error::kInvalidData, db.ReadField("Address", &v)) << "\"abc\" is no number";
  EXPECT_EQ(0u, db.ReadField("ID", static_cast<unsigned long*>(nullptr)));
  EXPECT_EQ(1u, db.ReadField("address", buf, sizeof(buf)));
  EXPECT_STREQ("abc", buf);
  // The table has one row, so this step leaves it, and the object has no current record until the
  // next GoTop or AddRecord.
  EXPECT_EQ(0u, db.GoNext());
  EXPECT_EQ(0u, db.ReadField("ID", &v)) << "read past the end";
}

// Names of every length up to the longest, each passed in a buffer just
// large enough for it, so that a lookup reading past the end of a name
// shows under the sanitizers; and names one byte short or long of a field's.
TEST(TableStoreTest, FieldNamesOfEveryLengthAreMatchedWithoutReadingPastThem) {
  ScratchDir dir;
  CXDataBaseL db;
  // Each name is the one before it plus a letter, from 1 to 10 characters, so a comparison that
  // stops too early would match a neighbouring field.
  const std::vector<std::string> names = {"A",      "AB",      "ABC",      "ABCD",      "ABCDE",
                                          "ABCDEF", "ABCDEFG", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJ"};
  std::vector<std::string> fields = {"ID:N:5"};  // the one the index keys on
  for (const std::string& n : names) fields.push_back(n + ":N:5");
  ASSERT_TRUE(CreateTable(&db, dir / "L", fields));
  // Copies a name into a heap block of exactly its length plus the terminator. With a std::string
  // the bytes behind a short name would belong to its own buffer, and a read past the end would go
  // unseen.
  auto exact = [](const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
  };
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(1u, db.AddRecord());
    for (size_t k = 0; k < names.size(); ++k) {
      // 10 * row + k differs for every pair of row and field, as row 2 and field 3 give 23, so a
      // value that landed in the wrong field shows up when read back.
      ASSERT_EQ(1u, db.WriteField(exact(names[k]).get(), static_cast<int>(10 * row + k)))
          << names[k];
      // For the ten-letter name this makes eleven characters, which must not match after being cut
      // to ten.
      EXPECT_EQ(0u, db.WriteField(exact(names[k] + "X").get(), 1)) << names[k] << "X";
    }
    ASSERT_NE(0u, db.PerformChanges());
  }
  ASSERT_EQ(1u, db.GoTop());
  for (int row = 0; row < 3; ++row, db.GoNext()) {
    for (size_t k = 0; k < names.size(); ++k) {
      unsigned long v = 99;
      ASSERT_EQ(1u, db.ReadField(exact(names[k]).get(), &v)) << names[k];
      EXPECT_EQ(10u * row + k, v) << names[k];
      // A name that runs one byte on, or differs in its last byte, is no
      // field's; the next field's name is the one the lookup tries first.
      const std::string& next = names[(k + 1) % names.size()];
      std::string changed = next;
      // Keeps the length and changes the last letter: "ABC" becomes "ABQ", and "A" becomes "Q".
      // The loop below also tries the same name with a letter added, "ABCQ".
      changed.back() = 'Q';
      for (const std::string& other : {next + "Q", changed})
        EXPECT_EQ(0u, db.ReadField(exact(other).get(), &v)) << other;
    }
  }
}

// Field names are matched by their text wherever it lies: one buffer
// naming different fields in turn, spellings changing from row to row, and
// one table object moving on to a table whose fields lie elsewhere.
TEST(TableStoreTest, FieldNamesAreMatchedByTheirTextEveryTime) {
  ScratchDir dir;
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, dir / "A", {"ID:N:5", "NAME:C:10", "CODE:N:5"}));
  struct Write {
    const char* spelling;
    char field;  // 'I' ID, 'N' NAME, 'C' CODE
  };
  // The first row names the fields in table order, the next two change the case of the letters,
  // and the last two change the order. A lookup that assumed the order or the spelling of the row
  // before would fail here.
  const std::vector<std::vector<Write>> rows = {
      {{"ID", 'I'}, {"NAME", 'N'}, {"CODE", 'C'}},
      {{"id", 'I'}, {"name", 'N'}, {"code", 'C'}},
      {{"Id", 'I'}, {"NaMe", 'N'}, {"cODE", 'C'}},
      {{"CODE", 'C'}, {"ID", 'I'}, {"NAME", 'N'}},
      {{"name", 'N'}, {"code", 'C'}, {"ID", 'I'}},
  };
  std::vector<std::string> expected;
  // The address stays the same while the text changes, so a lookup that remembered a pointer
  // instead of the characters would write to the wrong field.
  char name[16];  // the same buffer each time, as a caller formatting names would pass
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string text = "n" + std::to_string(row);
    ASSERT_EQ(1u, db.AddRecord());
    for (const Write& w : rows[row]) {
      std::snprintf(name, sizeof(name), "%s", w.spelling);
      // The field letter picks both the value and the overload. Row 3 writes ID 3, NAME "n3" and
      // CODE 13, which the walk must give back as "3|n3|13".
      unsigned long result = w.field == 'I'   ? db.WriteField(name, row)
                             : w.field == 'N' ? db.WriteField(name, text.c_str())
                                              : db.WriteField(name, 10 + row);
      ASSERT_EQ(1u, result) << w.spelling;
    }
    // Names one character longer or shorter than a real field's. The refused writes must also
    // leave the values already in the record alone, which the walk after the close confirms.
    for (const char* wrong : {"IDX", "I", "NAM", "CODES"}) {
      std::snprintf(name, sizeof(name), "%s", wrong);
      EXPECT_EQ(0u, db.WriteField(name, 1)) << wrong;
    }
    ASSERT_NE(0u, db.PerformChanges());
    expected.push_back(std::to_string(row) + "|" + text + "|" + std::to_string(10 + row));
  }
  db.CloseTable();
  EXPECT_EQ(expected, WalkTable(dir / "A", {"ID", "NAME", "CODE"}));

  // The same object now gets the same field names in another order, so anything it kept about
  // where the fields of the first table lie would put values in the wrong place.
  ASSERT_TRUE(CreateTable(&db, dir / "B", {"CODE:N:5", "ID:N:5", "NAME:C:10"}));
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("ID", 7));
  ASSERT_EQ(1u, db.WriteField("NAME", "b"));
  ASSERT_EQ(1u, db.WriteField("CODE", 8));
  ASSERT_NE(0u, db.PerformChanges());
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"8|7|b"}, WalkTable(dir / "B", {"CODE", "ID", "NAME"}));
}

// A record reaches the files through PerformChanges alone. Both ways of dropping one are tried:
// adding another record, and closing the table.
TEST(TableStoreTest, UncommittedRecordsLeaveNoTrace) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    AddService(&db, 1, "first");
    db.CloseTable();
  }
  // Whole files are compared, so even a changed header byte would count as a trace.
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");

  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("ID", 2));
  EXPECT_EQ(dbf, ReadFile(name + ".dbf")) << "pending record reached the file";
  ASSERT_EQ(1u, db.AddRecord());  // abandons the first one
  ASSERT_EQ(1u, db.WriteField("ID", 3));
  db.CloseTable();                 // abandons the second
  EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
  EXPECT_EQ(cdx, ReadFile(name + ".cdx"));
  EXPECT_EQ(std::vector<std::string>{"1"}, Ids(name));
}

TEST(TableStoreTest, ReadFieldSeesTheRecordBeingAdded) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
  ASSERT_EQ(1u, db.AddRecord());
  // Starts at 1 so that the 0 of a blank field must come from the read.
  unsigned long v = 1;
  char buf[40];
  ASSERT_EQ(1u, db.ReadField("ID", &v));
  EXPECT_EQ(0u, v) << "a new record is blank";
  ASSERT_EQ(1u, db.WriteField("Address", "pending"));
  ASSERT_EQ(1u, db.ReadField("Address", buf, sizeof(buf)));
  EXPECT_STREQ("pending", buf);
}

// The record being added must start blank and not carry over what the previous row held. The rows
// alternate between full and nearly empty to bring out leftovers.
TEST(TableStoreTest, FieldsNotWrittenAreBlankWhateverTheRowBefore) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    AddService(&db, 1, "an address that fills the field");
    // Only the identifier; the data channel's number is refused, the
    // address and the list are left alone.
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 2));
    // 100000 needs six digits and the field has five, so the write is refused and the field stays
    // blank in the committed row.
    EXPECT_EQ(0u, db.WriteField("DataChan", 100000ul));
    ASSERT_NE(0u, db.PerformChanges());
    AddService(&db, 3, "another address");
    // The record being added reads as blank where nothing was written, and
    // a field written twice keeps the second text only.
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 4));
    char buf[40] = "x";
    ASSERT_EQ(1u, db.ReadField("Address", buf, sizeof buf));
    EXPECT_STREQ("", buf);
    ASSERT_EQ(1u, db.WriteField("DataPathID", "10,20,30,40,"));
    // The second text is shorter than the first, so the tail of "10,20,30,40," would remain if the
    // field were not blanked again.
    ASSERT_EQ(1u, db.WriteField("DataPathID", "5,"));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
  }
  // The bytes are checked directly because a walk drops trailing blanks.
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  ASSERT_EQ(4u, dbf.count);
  // Record(1) is the second row. Its first six characters are the blank deletion flag and the five
  // digits of the ID; the rest must be blank.
  EXPECT_EQ("     2" + std::string(dbf.record_length - 6, ' '), dbf.Record(1));
  // The field is 254 wide: two characters of text and 252 blanks.
  EXPECT_EQ("5," + std::string(252, ' '), dbf.Field(3, "DATAPATHID"));
  EXPECT_EQ(std::string(30, ' '), dbf.Field(3, "ADDRESS"));
  EXPECT_EQ(std::string(5, ' '), dbf.Field(3, "DATACHAN"));
  EXPECT_TRUE(IndexMatchesData(name));
}

TEST(TableStoreTest, ShorterTextsLeaveNothingOfLongerOnesWhateverTheTable) {
  ScratchDir dir;
  // Two layouts of the same record length on one object, one after the
  // other: what a row or the first table left in a field must not show in
  // a later row.
  const struct {
    std::string name;
    size_t a_width, b_width;
  } tables[] = {{dir / "WIDE", 10, 40}, {dir / "NARROW", 40, 10}};
  // The first row fills the narrower field of either layout, and the later ones are shorter or
  // empty, so leftovers have somewhere to show.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {std::string(10, 'a'), std::string(40, 'b')},
      {"cc", "d"},
      {"", std::string(12, 'e')},
      {"f", ""},
  };
  // Builds the bytes a field must hold: the text cut to the width, then padded with blanks. Twelve
  // 'e' become ten in a B of width 10, and twelve plus 28 blanks in a B of width 40.
  auto field = [](const std::string& text, size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
  };
  CXDataBaseL db;
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(CreateTable(&db, t.name,
                            {"ID:N:5", "A:C:" + std::to_string(t.a_width),
                             "B:C:" + std::to_string(t.b_width)}));
    for (const auto& row : rows) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", 1));
      ASSERT_EQ(1u, db.WriteField("A", row.first.c_str()));
      ASSERT_EQ(1u, db.WriteField("B", row.second.c_str()));
      ASSERT_NE(0u, db.PerformChanges());
    }
    db.CloseTable();
    DbfFile dbf;
    ASSERT_TRUE(ReadDbf(t.name + ".dbf", &dbf));
    ASSERT_EQ(rows.size(), dbf.count);
    for (uint32_t r = 0; r < dbf.count; ++r) {
      EXPECT_EQ("     1" + field(rows[r].first, t.a_width) + field(rows[r].second, t.b_width),
                dbf.Record(r))
          << "row " << r;
    }
  }
}

// The key put in the index must be the one the stored text gives, even when the value came in as a
// number. No expected keys are spelled out; IndexMatchesData compares the index with the data
// file.
TEST(TableStoreTest, NumbersWrittenToTheKeyFieldAreKeyedAsTheirText) {
  ScratchDir dir;
  const std::string name = dir / "KEYS";
  // Every kind of value a number field keys: negative, zero, beyond the
  // 53 bits a double holds exactly (where long has 64 bits), and a number
  // overwritten by a text or by another number before the commit.
  struct Write {
    bool text;
    long long number;
    const char* value;
  };
  // Differs with the width of long, which decides below which numbers can be passed as unsigned
  // long at all.
  const unsigned long widest = ULONG_MAX;
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. Rows with two writes check that the
  // key follows the last one, so 41 followed by "17" must be keyed as 17.
  const std::vector<std::vector<Write>> rows = {
      {{false, INT_MIN, nullptr}},
      {{false, -1, nullptr}},
      {{false, 0, nullptr}},
      {{false, 123456789, nullptr}},
      {{false, 9007199254740993ll, nullptr}},
      {{false, static_cast<long long>(widest / 3), nullptr}},
      {{false, 41, nullptr}, {true, 0, "17"}},
      {{true, 0, "99"}, {false, 12, nullptr}},
      {{false, 8, nullptr}, {false, 7, nullptr}},
      {{true, 0, " -3.5"}},
  };
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:20", "T:C:3"}));
  for (const auto& writes : rows) {
    ASSERT_EQ(1u, db.AddRecord());
    for (const Write& w : writes) {
      if (w.text) {
        ASSERT_EQ(1u, db.WriteField("ID", w.value));
      } else if (w.number < 0) {
        ASSERT_EQ(1u, db.WriteField("ID", static_cast<int>(w.number)));
      } else if (static_cast<unsigned long long>(w.number) <= widest) {
        ASSERT_EQ(1u, db.WriteField("ID", static_cast<unsigned long>(w.number)));
      }
    }
    ASSERT_NE(0u, db.PerformChanges());
  }
  db.CloseTable();
  EXPECT_TRUE(IndexMatchesData(name));
}

// Rows added by later objects follow the rows already there, and each object finds the table as
// the one before left it.
TEST(TableStoreTest, ReopenedTablesKeepTheirRowsAndTakeMore) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 3; ++id) AddService(&db, id, "a" + std::to_string(id));
    db.SetFlushOn();
    db.CloseTable();
    db.CloseTable();  // harmless
  }
  for (int round = 0; round < 2; ++round) {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // There is no explicit close in this loop: the object goes out of scope at the end of each
    // round, and its row must be in the files by the next.
    AddService(&db, 10 + round, "b");
  }
  EXPECT_EQ((std::vector<std::string>{"1|a1", "2|a2", "3|a3", "10|b", "11|b"}),
            WalkTable(name, {"ID", "Address"}));
  EXPECT_TRUE(IndexMatchesData(name));
}

// Calls on an object without an open table return 0 instead of failing harder, except CloseTable,
// which returns 1 because there is nothing to close.
TEST(TableStoreTest, ClosedOrUnnamedTablesRefuseEverything) {
  ScratchDir dir;
  CXDataBaseL db;
  unsigned long v = 0;
  char buf[8];
  EXPECT_EQ(1u, db.CloseTable());
  EXPECT_EQ(0u, db.GoTop());
  EXPECT_EQ(0u, db.GoNext());
  EXPECT_EQ(0u, db.AddRecord());
  EXPECT_EQ(0u, db.Zap());
  EXPECT_EQ(0u, db.ReadField("ID", &v));
  EXPECT_EQ(0u, db.ReadField("ID", buf, sizeof(buf)));
  // A failed open says why, in the system's codes.
  EXPECT_EQ(orvanel::system_error::kInvalidParameter, db.OpenTable()) << "no name";
  db.SetTableName((dir / "MISSING").c_str());
  EXPECT_EQ(orvanel::system_error::kFileNotFound, db.OpenTable());
  // The backslash has to count as a directory separator on every platform. Taken as part of a file
  // name, it would give kFileNotFound for a missing file in an existing directory.
  db.SetTableName((dir / "no_such_dir\\MISSING").c_str());
  EXPECT_EQ(orvanel::system_error::kPathNotFound, db.OpenTable());
  WriteFile(dir / "DAMAGED.dbf", "not a table");
  db.SetTableName((dir / "DAMAGED").c_str());
  EXPECT_EQ(orvanel::system_error::kInvalidData, db.OpenTable());
  // The object still has a table name, but no fields and no tag have been added.
  EXPECT_EQ(0u, db.CreateTable()) << "no definition";
}

// The second definition has other fields than the first, so both the old rows and the old layout
// must be gone.
TEST(TableStoreTest, CreatingOverATableReplacesIt) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 5; ++id) AddService(&db, id, "x");
  }
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "Acronym:C:30"}));
  // CreateTable leaves the table open, so it can be walked and added to without OpenTable.
  EXPECT_EQ(0u, db.GoTop()) << "the new table is empty";
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("Acronym", "BR1"));
  EXPECT_EQ(0u, db.WriteField("Address", "gone with the old table"));
  ASSERT_NE(0u, db.PerformChanges());
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"|BR1"}, WalkTable(name, {"ID", "Acronym"}))
      << "a number never written reads as the blank it is";
  EXPECT_TRUE(IndexMatchesData(name));
}

TEST(TableStoreTest, ZapEmptiesTheTableAndItsIndex) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
  for (int id = 1; id <= 20; ++id) AddService(&db, id, "x");
  // Puts the walk on a row, so that the read after Zap shows this position was dropped along with
  // the rows.
  ASSERT_EQ(1u, db.GoTop());
  EXPECT_EQ(1u, db.Zap());
  EXPECT_EQ(0u, db.GoTop());
  unsigned long v;
  EXPECT_EQ(0u, db.ReadField("ID", &v)) << "the walk's record went with the zap";
  AddService(&db, 42, "after");
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"42"}, Ids(name));
  EXPECT_TRUE(IndexMatchesData(name));
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  // Room for the header, one record and the end mark: the file itself must have shrunk, not just
  // its record count.
  EXPECT_EQ(dbf.header_length + dbf.record_length + 1u, dbf.bytes.size());
}

TEST(TableStoreTest, PackOnCloseRemovesDeletedRows) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 2000; ++id) AddService(&db, id, "r" + std::to_string(id));
  }
  std::vector<std::string> expected;
  std::vector<uint32_t> deleted;
  // Mixes scattered rows with a solid run of 400. 667 rows have r % 3 == 1 and 133 of them lie in
  // the run, so 667 + 400 - 133 = 934 rows are deleted and 1066 remain.
  for (uint32_t r = 0; r < 2000; ++r) {
    if (r % 3 == 1 || (r >= 500 && r < 900)) {
      deleted.push_back(r);
    } else {
      // IDs start at 1 and rows at 0, so row 0 holds ID 1.
      expected.push_back(std::to_string(r + 1));
    }
  }
  MarkDeleted(name, deleted);
  ASSERT_EQ(expected, Ids(name)) << "the walk skips deleted rows";
  const std::string marked = ReadFile(name + ".dbf");
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    db.SetPackOn();
    db.CloseTable();
  }
  EXPECT_EQ(marked, ReadFile(name + ".dbf")) << "a table only read is not packed";
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // The record is not committed, so it adds no row, and the count after the pack is that of the
    // live rows alone.
    ASSERT_EQ(1u, db.AddRecord());  // makes this object the table's writer
    db.SetPackOn();
    db.CloseTable();
  }
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  EXPECT_EQ(expected.size(), dbf.count);
  // The size must be exactly the header, the packed records and one end mark, so no bytes of the
  // removed rows may trail behind.
  EXPECT_EQ(dbf.header_length + dbf.count * dbf.record_length + 1,
            dbf.bytes.size());
  EXPECT_EQ(0x1A, dbf.bytes.back());
  EXPECT_EQ(expected, Ids(name));
  // Rows 0, 2 and 3 are the first to survive, with IDs 1, 3 and 4, so the third address is "r4".
  // This shows that the other fields moved together with their ID.
  EXPECT_EQ("r4", WalkTable(name, {"Address"})[2]);
  EXPECT_TRUE(IndexMatchesData(name));
}

// Asking for a pack and a flush must not rewrite either file when no row is deleted.
TEST(TableStoreTest, PackWithoutDeletedRowsChangesNothing) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 3; ++id) AddService(&db, id, "x");
  }
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  db.SetPackOn();
  db.SetFlushOn();
  db.CloseTable();
  EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
  EXPECT_EQ(cdx, ReadFile(name + ".cdx"));
}

// A pack builds its files beside the table before they replace the old
// ones; when it cannot, the table stays as it was.
TEST(TableStoreTest, APackThatCannotWriteItsFilesLeavesTheTable) {
  // With .cdx.tmp blocked the data file can still be built first, so this round also shows whether
  // a half-finished pack leaves its .dbf.tmp behind.
  for (const char* blocked : {".dbf.tmp", ".cdx.tmp"}) {
    SCOPED_TRACE(blocked);
    ScratchDir dir;
    const std::string name = dir / "SVC";
    {
      CXDataBaseL db;
      ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
      for (int id = 1; id <= 50; ++id) AddService(&db, id, "x");
    }
    MarkDeleted(name, {3, 4, 40});
    std::vector<std::string> repairs;  // brings the index in step
    // MarkDeleted left the index stale, and OpenTable would rebuild it. Repairing first means the
    // copies taken below change only if the pack itself touches the files.
    ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
    const std::string dbf = ReadFile(name + ".dbf");
    const std::string cdx = ReadFile(name + ".cdx");
    // A directory where the pack would put its file.
    std::filesystem::create_directory(name + blocked);
    // Taken with the blocking directory in place, so the list after the failed pack must match it
    // exactly.
    const std::vector<std::string> files = ListDir(dir.path());
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.AddRecord());
    db.SetPackOn();
    // CloseTable reports the failed pack with 0, but the table is closed all the same: the same
    // object can open it again below.
    EXPECT_EQ(0u, db.CloseTable());
    EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
    EXPECT_EQ(cdx, ReadFile(name + ".cdx"));
    EXPECT_EQ(files, ListDir(dir.path()));
    std::filesystem::remove(name + blocked);
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.AddRecord());
    db.SetPackOn();
    EXPECT_EQ(1u, db.CloseTable());
    DbfFile packed;
    ASSERT_TRUE(ReadDbf(name + ".dbf", &packed));
    // 50 rows less the three marked deleted.
    EXPECT_EQ(47u, packed.count);
    EXPECT_TRUE(IndexMatchesData(name));
    EXPECT_EQ((std::vector<std::string>{"SVC.cdx", "SVC.dbf"}), ListDir(dir.path()));
  }
}

// A pack replaces the files while a reader has them open: the reader goes
// on reading whole rows of the table it opened. Windows renames no file
// another opener holds, so there the pack fails and leaves the table as it
// was.
TEST(TableStoreTest, PackingWhileAReaderHasTheTableOpenLosesNothing) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 300; ++id) AddService(&db, id, "r" + std::to_string(id));
  }
  // Row 0 is among the deleted, so the reader's GoTop has to land on ID 2.
  MarkDeleted(name, {0, 10, 200});
  std::vector<std::string> repairs;
  ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
  const std::vector<std::string> live = Ids(name);
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");

  CXDataBaseL reader;
  reader.SetTableName(name.c_str());
  ASSERT_EQ(1u, reader.OpenTable());
  std::vector<std::string> walked;
  // An ASSERT inside the lambda leaves the lambda alone, so the walk goes on after a failed read.
  auto read_one = [&] {
    char id[16];
    ASSERT_EQ(1u, reader.ReadField("ID", id, sizeof id));
    walked.push_back(id);
  };
  ASSERT_EQ(1u, reader.GoTop());
  // One row is read before the pack and the rest after it, so the walk spans the moment the files
  // are replaced.
  read_one();
  {
    CXDataBaseL writer;
    writer.SetTableName(name.c_str());
    ASSERT_EQ(1u, writer.OpenTable());
    ASSERT_EQ(1u, writer.AddRecord());
    writer.SetPackOn();
    // On other systems a file can be replaced while it is open, and whoever opened it keeps the
    // old contents.
    EXPECT_EQ(OnWindows() ? 0u : 1u, writer.CloseTable());
  }
  while (reader.GoNext() == 1) read_one();
  // The reader must see the 297 live rows once each, with none skipped or repeated because rows
  // moved in the packed file.
  EXPECT_EQ(live, walked);
  reader.CloseTable();
  EXPECT_EQ(live, Ids(name));
  if (OnWindows()) {
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
    EXPECT_TRUE(dbf == ReadFile(name + ".dbf"));
    EXPECT_TRUE(cdx == ReadFile(name + ".cdx"));
  } else {
    DbfFile packed;
    ASSERT_TRUE(ReadDbf(name + ".dbf", &packed));
    EXPECT_EQ(live.size(), packed.count);
  }
  EXPECT_TRUE(IndexMatchesData(name));
  EXPECT_EQ((std::vector<std::string>{"SVC.cdx", "SVC.dbf"}), ListDir(dir.path()));
}

// A table whose files are spelled in another case than its name (written
// on a system that ignores case) is packed into those same two files.
TEST(TableStoreTest, PackingReplacesFilesSpelledInAnotherCase) {
  ScratchDir dir;
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, dir / "SVC", kServiceFields));
    for (int id = 1; id <= 10; ++id) AddService(&db, id, "x");
  }
  MarkDeleted(dir / "SVC", {0, 5});
  std::filesystem::rename(dir / "SVC.dbf", dir / "SVC.DBF");
  std::filesystem::rename(dir / "SVC.cdx", dir / "SVC.CDX");
  const std::vector<std::string> files = ListDir(dir.path());
  {
    CXDataBaseL db;
    // This spelling matches the files neither as created nor as renamed, so the open has to find
    // them without regard to case.
    db.SetTableName((dir / "svc").c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.AddRecord());
    db.SetPackOn();
    EXPECT_EQ(1u, db.CloseTable());
  }
  const std::vector<std::string> after = ListDir(dir.path());
  // Only the number of files is compared. A pack that wrote new files under the name it was given,
  // beside the old ones, would raise it on a system that tells case apart.
  EXPECT_EQ(files.size(), after.size()) << "a second copy of the table";
  for (const std::string& file : after) {
    DbfFile dbf;
    if (file.size() > 4 && (file.substr(file.size() - 4) == ".dbf" ||
                            file.substr(file.size() - 4) == ".DBF")) {
      ASSERT_TRUE(ReadDbf(dir / file, &dbf));
      EXPECT_EQ(8u, dbf.count);
    }
  }
  // Rows 0 and 5 were deleted, which held IDs 1 and 6.
  EXPECT_EQ((std::vector<std::string>{"2", "3", "4", "5", "7", "8", "9", "10"}), Ids(dir / "svc"));
}

// The arguments of one AddField call, in their order.
struct FieldSpec {
  const char* name;
  const char* type;
  unsigned short width;
  unsigned short decimals;
};

// A refused field spoils the whole definition: CreateTable then fails until Reset, even though the
// other fields and the tag were accepted.
TEST(TableStoreTest, RefusedFieldsFailTheCreation) {
  // Number fields stop at 20 wide and character fields at 254, and a width of 0 is refused for
  // both. Character fields take no decimals, and N(5,4) leaves one place for both a digit and the
  // point. A name has at most ten characters, starts with no digit and contains no blank.
  const FieldSpec refused[] = {
      {"DATE", "D", 8, 0},      {"ZERO", "N", 0, 0},   {"WIDE", "N", 21, 0},
      {"LONG", "C", 255, 0},    {"EMPTY", "C", 0, 0},  {"DEC", "C", 10, 2},
      {"ROOM", "N", 5, 4},      {"TOOLONGNAME", "C", 5, 0},
      {"SP ACE", "C", 5, 0},    {"", "C", 5, 0},       {"1ST", "C", 5, 0},
      {"id", "N", 5, 0},  // a second ID, differing only in case
      {"NC", "NC", 5, 0},       {"NUL", "", 5, 0},
  };
  for (const FieldSpec& f : refused) {
    SCOPED_TRACE(std::string(f.name) + " " + f.type);
    ScratchDir dir;
    CXDataBaseL db;
    db.SetTableName((dir / "T").c_str());
    db.Reset();
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    EXPECT_EQ(0u, db.AddField(f.name, f.type, f.width, f.decimals));
    // The tag is accepted although a field was refused before, so the refusal comes to light in
    // CreateTable and not here.
    EXPECT_EQ(1u, db.AddTag("IDX", "ID", ".NOT. DELETED()", 0, 0));
    EXPECT_EQ(0u, db.CreateTable());
    // Creation has to fail before it makes a file.
    EXPECT_FALSE(FileExists(dir / "T.dbf"));
    db.Reset();  // forgets the refusal
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
    EXPECT_NE(0u, db.CreateTable());
  }
  ScratchDir dir;
  CXDataBaseL db;
  db.SetTableName((dir / "T").c_str());
  EXPECT_EQ(0u, db.AddField(nullptr, "C", 5, 0));
  EXPECT_EQ(0u, db.AddField("X", nullptr, 5, 0));
  // A lower-case type is accepted elsewhere, so it is the decimals on a character field that are
  // refused here.
  EXPECT_EQ(0u, db.AddField("X", "c", 5, 2));
}

// The accepting side of the limits: the widest fields, a name of ten characters, and lower-case
// letters in name and type.
TEST(TableStoreTest, FieldsAtTheLimitsAreAccepted) {
  ScratchDir dir;
  CXDataBaseL db;
  db.SetTableName((dir / "T").c_str());
  EXPECT_EQ(1u, db.AddField("ID", "N", 20, 0));
  EXPECT_EQ(1u, db.AddField("PRICE", "N", 8, 2));
  EXPECT_EQ(1u, db.AddField("TEN_CHARS_", "C", 254, 0));
  EXPECT_EQ(1u, db.AddField("lower", "c", 1, 0));
  EXPECT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
  ASSERT_NE(0u, db.CreateTable());
  ASSERT_EQ(1u, db.AddRecord());
  // Two decimals are kept and the rest is rounded, not cut, so the walk reads 12.35.
  EXPECT_EQ(1u, db.WriteField("PRICE", "12.345"));
  EXPECT_EQ(1u, db.WriteField("LOWER", "q"));
  ASSERT_NE(0u, db.PerformChanges());
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"12.35|q"},
            WalkTable(dir / "T", {"PRICE", "lower"}));
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(dir / "T.dbf", &dbf));
  EXPECT_EQ("TEN_CHARS_", dbf.fields[2].name);
  // Field names are stored in upper case, whatever the spelling given to AddField.
  EXPECT_EQ("LOWER", dbf.fields[3].name);
}

// The arguments of one AddTag call and whether it must be accepted.
struct TagSpec {
  const char* tag;
  const char* key;
  const char* filter;
  int reserved1;
  int reserved2;
  bool accepted;
};

TEST(TableStoreTest, TagsWhoseExpressionsTheStoreCannotEvaluateAreRefused) {
  // A key must be the name of one existing field; case and outer blanks do not matter, but an
  // expression such as ID+1 is refused. A filter may be absent or must say that the row is not
  // deleted, in one of several spellings. The two reserved numbers must be 0.
  const TagSpec cases[] = {
      {"IDIDX", "ID", ".NOT. DELETED()", 0, 0, true},
      {"IDIDX", "id", ".not. deleted()", 0, 0, true},
      {"IDIDX", " ID ", "  .NOT.DELETED( ) ", 0, 0, true},
      {"IDIDX", "ID", "!DELETED()", 0, 0, true},
      {"IDIDX", "ID", "", 0, 0, true},
      {"IDIDX", "ID", nullptr, 0, 0, true},
      {"BroadcasterIdx", "NAME", ".NOT. DELETED()", 0, 0, true},
      {"IDIDX", "NOFIELD", ".NOT. DELETED()", 0, 0, false},
      {"IDIDX", "STR(ID)", ".NOT. DELETED()", 0, 0, false},
      {"IDIDX", "ID+1", "", 0, 0, false},
      {"IDIDX", "", "", 0, 0, false},
      {"IDIDX", nullptr, "", 0, 0, false},
      {"IDIDX", "ID", "ID > 5", 0, 0, false},
      {"IDIDX", "ID", "DELETED()", 0, 0, false},
      {"IDIDX", "ID", ".NOT. DELETED()", 1, 0, false},
      {"IDIDX", "ID", ".NOT. DELETED()", 0, 1, false},
      {"", "ID", "", 0, 0, false},
      {nullptr, "ID", "", 0, 0, false},
      {"BAD NAME", "ID", "", 0, 0, false},
  };
  for (const TagSpec& c : cases) {
    // The key and filter are null in some cases, and a std::string must not be built from a null
    // pointer.
    SCOPED_TRACE(std::string(c.key ? c.key : "(null)") + " FOR " +
                 (c.filter ? c.filter : "(null)"));
    ScratchDir dir;
    const std::string name = dir / "T";
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    db.Reset();
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddField("NAME", "C", 12, 0));
    EXPECT_EQ(c.accepted ? 1u : 0u,
              db.AddTag(c.tag, c.key, c.filter, c.reserved1, c.reserved2));
    if (!c.accepted) {
      EXPECT_EQ(0u, db.CreateTable());
      continue;
    }
    ASSERT_NE(0u, db.CreateTable());
    // IDs 3, 1, 2 come with names n1, n3, n2. Sorted by ID the rows run 2, 3, 1 and sorted by NAME
    // 1, 3, 2, so neither key gives the order of entry.
    for (int id : {3, 1, 2}) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", id));
      ASSERT_EQ(1u, db.WriteField("NAME", ("n" + std::to_string(4 - id)).c_str()));
      ASSERT_NE(0u, db.PerformChanges());
    }
    db.CloseTable();
    EXPECT_TRUE(IndexMatchesData(name));
  }
}

TEST(TableStoreTest, CreationNeedsATag) {
  ScratchDir dir;
  CXDataBaseL db;
  db.SetTableName((dir / "T").c_str());
  ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
  EXPECT_EQ(0u, db.CreateTable());
  ASSERT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
  db.Reset();  // forgets fields and tag
  EXPECT_EQ(0u, db.CreateTable());
}

// Without a filter the tag must cover deleted rows too, also when the index is checked on opening.
TEST(TableStoreTest, DeletedRowsStayInAnUnfilteredTag) {
  ScratchDir dir;
  const std::string name = dir / "T";
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
    ASSERT_NE(0u, db.CreateTable());
    for (int id = 1; id <= 4; ++id) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", id));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  MarkDeleted(name, {1});
  {
    CXDataBaseL db;  // opening rebuilds the stale index
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
  }
  EXPECT_TRUE(IndexMatchesData(name));
  orvanel_test::IndexAt raw;
  // Reads the index itself, since a walk would hide the deleted row.
  ASSERT_EQ(0u, orvanel_test::OpenIndexAt((name + ".cdx").c_str(), "", false, &raw).code());
  orvanel_test::IndexAt index = std::move(raw);
  std::vector<orvanel::IndexEntry> entries;
  ASSERT_EQ(0u, index->ReadAll(&entries).code());
  // All four rows have an entry, although the row with ID 2 is marked deleted.
  EXPECT_EQ(4u, entries.size());
}

// An index that is missing, damaged or out of step is rebuilt on opening.
TEST(TableStoreTest, IndexesThatDisagreeAreRebuiltOnOpening) {
  // The first four functions spoil the index and the last three change the data file behind it.
  // Having no captures, the lambdas convert to plain function pointers.
  const struct {
    const char* what;
    void (*spoil)(const std::string& name);
  } cases[] = {
      {"missing", [](const std::string& n) { std::remove((n + ".cdx").c_str()); }},
      {"empty", [](const std::string& n) { WriteFile(n + ".cdx", ""); }},
      {"garbage",
       [](const std::string& n) { WriteFile(n + ".cdx", std::string(3072, '\x5a')); }},
      {"truncated",
       [](const std::string& n) {
         WriteFile(n + ".cdx", ReadFile(n + ".cdx").substr(0, 1500));
       }},
      {"row added behind its back",
       [](const std::string& n) {
         DbfFile dbf;
         ASSERT_TRUE(ReadDbf(n + ".dbf", &dbf));
         std::string rec = dbf.Record(0);
         // Character 0 is the deletion flag, so the five digits of the ID are characters 1 to 5.
         rec.replace(1, 5, "  777");
         // The end mark has to come off before the record is appended and go back on after it.
         std::string bytes = dbf.bytes.substr(0, dbf.bytes.size() - 1) + rec + "\x1a";
         // The record count starts at byte 4, lowest byte first. 300 is 0x12C and 301 is 0x12D, so
         // changing the low byte is enough; a carry into byte 5 would need more.
         bytes[4] = static_cast<char>(dbf.count + 1);
         WriteFile(n + ".dbf", bytes);
       }},
      {"key changed behind its back",
       [](const std::string& n) {
         DbfFile dbf;
         ASSERT_TRUE(ReadDbf(n + ".dbf", &dbf));
         dbf.bytes.replace(dbf.header_length + 1, 5, "  999");
         WriteFile(n + ".dbf", dbf.bytes);
       }},
      {"row deleted behind its back",
       [](const std::string& n) { MarkDeleted(n, {3}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string name = dir / "SVC";
    {
      CXDataBaseL db;
      ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
      for (int id = 1; id <= 300; ++id) AddService(&db, id, "x");
    }
    c.spoil(name);
    // Read after the damage: the data file decides, and the index has to follow it. The row with
    // ID 777 is therefore expected to stay.
    std::vector<std::string> before = Ids(name);
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      // Adds a row right after the rebuild, to show that the new index can also be written to.
      AddService(&db, 5000, "after");
    }
    EXPECT_TRUE(IndexMatchesData(name));
    before.push_back("5000");
    EXPECT_EQ(before, Ids(name));
  }
}

// The store cannot work out UPPER(NAME) for a new row and so could not keep the index in step. It
// refuses changes but still opens the table and walks it.
TEST(TableStoreTest, TablesWhoseTagCannotBeKeptAreReadOnly) {
  ScratchDir dir;
  const std::string name = dir / "T";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "NAME:C:10"}));
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 1));
    ASSERT_NE(0u, db.PerformChanges());
  }
  // An index written by another engine, keyed on an expression.
  orvanel::TagDefinition tag;
  tag.name = "UPNAME";
  tag.key = "UPPER(NAME)";
  tag.numeric = false;
  tag.key_length = 10;
  orvanel_test::IndexAt raw;
  ASSERT_EQ(0u, orvanel_test::CreateIndexAt((name + ".cdx").c_str(), tag, {}, &raw).code());
  // Lets go of the index file before the table is opened on it.
  raw.reset();
  const std::string dbf = ReadFile(name + ".dbf");
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  EXPECT_EQ(0u, db.AddRecord());
  EXPECT_EQ(0u, db.Zap());
  ASSERT_EQ(1u, db.GoTop());
  unsigned long id = 0;
  EXPECT_EQ(1u, db.ReadField("ID", &id));
  EXPECT_EQ(1u, id);
  // Since AddRecord was refused, this object never became the table's writer, and the close must
  // leave the data file alone.
  db.SetPackOn();
  db.CloseTable();
  EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
}

TEST(TableStoreTest, ReadOnlyFilesOpenForReading) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    AddService(&db, 7, "ro");
  }
  namespace fs = std::filesystem;
  fs::permissions(name + ".dbf", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(name + ".cdx", fs::perms::owner_read | fs::perms::group_read);
  // Tries whether the permissions have any effect for this user. Some accounts, such as root, may
  // write regardless, and then the test would prove nothing.
  FILE* probe = std::fopen((name + ".dbf").c_str(), "r+b");
  if (probe != nullptr) {
    std::fclose(probe);
    // The permissions are put back before skipping, since on some systems a read-only file cannot
    // be deleted with its directory.
    fs::permissions(name + ".dbf", fs::perms::owner_all);
    fs::permissions(name + ".cdx", fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    // Opening must fall back to reading when writing is not allowed; the refusal comes with
    // AddRecord.
    ASSERT_EQ(1u, db.OpenTable());
    EXPECT_EQ(0u, db.AddRecord());
    db.CloseTable();
  }
  EXPECT_EQ(std::vector<std::string>{"7|ro"}, WalkTable(name, {"ID", "Address"}));
  fs::permissions(name + ".dbf", fs::perms::owner_all);
  fs::permissions(name + ".cdx", fs::perms::owner_all);
}

}  // namespace
}  // namespace orvanel_test

namespace orvanel_test {
namespace {

// An index does not say whether its keys are numbers; an 8-byte key on a
// C(8) field is text, and stays so across reopening.
TEST(TableStoreTest, EightByteCharacterKeysStayCharacterKeys) {
  ScratchDir dir;
  const std::string name = dir / "T";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, {"CODE:C:8", "N:N:5"}, "CODE"));
    // Unsorted, with one code twice and one empty, so sorting, equal keys and blank keys are all
    // covered.
    for (const char* code : {"mike", "alpha", "zulu", "", "alpha"}) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("CODE", code));
      ASSERT_NE(0u, db.PerformChanges());
    }
  }
  const std::string cdx = ReadFile(name + ".cdx");
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // Had the 8-byte keys been taken for numbers on reopening, the index would seem to disagree
    // with the data and be rebuilt.
    EXPECT_EQ(cdx, ReadFile(name + ".cdx")) << "an agreeing index was rebuilt";
    ASSERT_EQ(1u, db.AddRecord());
    // Belongs between "alpha" and "mike", so the new key has to be placed by comparing text, not
    // just appended.
    ASSERT_EQ(1u, db.WriteField("CODE", "bravo"));
    ASSERT_NE(0u, db.PerformChanges());
  }
  EXPECT_TRUE(IndexMatchesData(name));
}

}  // namespace
}  // namespace orvanel_test
