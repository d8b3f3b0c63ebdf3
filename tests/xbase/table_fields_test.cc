// The table store's fields: values written and read back at every width
// limit, numbers, texts cut to the caller's buffer, and field names matched
// by their text.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/system_error.h"
#include "support/store_files.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/store_rows_helper.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Writes values into table fields and reads them back, as text or as numbers, to pin down what is
// stored, cut or refused. CreateTable leaves the table open; AddRecord starts a row, WriteField
// fills it and PerformChanges commits it. Reading needs a current row, which GoTop and GoNext
// select in key order until they stop returning 1. Several tests therefore depend on the key
// values, or on equal keys keeping the order of adding, to match rows with expectations.
enum Kind { kText, kInt, kUlong };

// The kind selects the WriteField overload, so text matters only for kText and number only for
// kInt and kUlong.
struct RoundTrip {
  const char* field;
  Kind kind;
  std::string text;
  long long number;
  bool stored;            // WriteField's result is 1
  std::string read_back;  // the text a walk reads ("" after a refusal)
};

TEST(TableStoreTest, ValuesRoundTripAtEveryWidthLimit) {
  ScratchDir dir;
  const std::string name = dir / "LIMITS";
  // The widest number read back: callers keep 32 bits on every platform.
  const std::string max_ulong = std::to_string(UINT32_MAX);
  // The sign takes a place of the width: -9999 fits N(5), while -10000 needs six characters. A
  // number that does not fit is refused and leaves the field blank, whereas a text too long for a
  // character field is cut and still counts as stored.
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
    ASSERT_TRUE(CreateTable(
        &db, name, {"ID:N:5", "N1:N:1", "N5:N:5", "N20:N:20", "C1:C:1", "C30:C:30", "C254:C:254"}));
    for (size_t i = 0; i < cases.size(); ++i) {
      const RoundTrip& c = cases[i];
      SCOPED_TRACE(std::string(c.field) + " case " + std::to_string(i));
      ASSERT_EQ(1u, db.AddRecord());
      // The key is the case's index, so the walk below meets the rows in the order of the cases.
      ASSERT_EQ(1u, db.WriteField("ID", static_cast<int>(i)));
      unsigned long result = 0;
      if (c.kind == kText) result = db.WriteField(c.field, c.text.c_str());
      if (c.kind == kInt) {
        result = db.WriteField(c.field, static_cast<int>(c.number));
      }
      if (c.kind == kUlong) {
        result = db.WriteField(c.field, static_cast<unsigned long>(c.number));
      }
      EXPECT_EQ(c.stored ? 1u : 0u, result);
      // The row is committed even when the write above was refused. Skipping it would shift later
      // rows against their cases.
      ASSERT_NE(0u, db.PerformChanges());
    }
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
    // Larger than the widest field's 254 characters and terminator, so anything cut was cut on
    // writing.
    char buf[300];
    ASSERT_EQ(1u, db.ReadField(c.field, buf, sizeof(buf)));
    EXPECT_EQ(c.read_back, buf);
    // The starting value shows that a blank numeric field really delivers 0 and does not just
    // leave the variable alone.
    unsigned long number = 12345;
    if (c.field[0] == 'N') {
      unsigned long expected = 0;
      if (c.read_back == max_ulong) {
        expected = UINT32_MAX;
      } else if (!c.read_back.empty()) {
        // Negative values wrap as unsigned long does: -9999 is expected as ULONG_MAX - 9998.
        expected = static_cast<unsigned long>(std::stoll(c.read_back));
      }
      ASSERT_EQ(1u, db.ReadField(c.field, &number));
      EXPECT_EQ(expected, number);
    }
  }
  // Catches a walk that ends early, which the loop by itself would accept.
  EXPECT_EQ(cases.size(), i);
  db.CloseTable();
  EXPECT_TRUE(IndexMatchesData(name));
}

TEST(TableStoreTest, NumbersReadBackAsTheirValue) {
  ScratchDir dir;
  const std::string name = dir / "NUMS";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "V:N:10", "T:C:10"}));
  const struct {
    int written;
    unsigned long read;
  } cases[] = {{0, 0}, {7, 7}, {65535, 65535}, {-5, 0UL - 5}};
  for (const auto& c : cases) {
    ASSERT_EQ(1u, db.AddRecord());
    // All rows share one key, so comparing with cases[i] relies on equal keys being walked in the
    // order they were added.
    ASSERT_EQ(1u, db.WriteField("ID", 1));
    ASSERT_EQ(1u, db.WriteField("V", c.written));
    ASSERT_EQ(1u, db.WriteField("T", c.written));
    ASSERT_NE(0u, db.PerformChanges());
  }
  size_t i = 0;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext(), ++i) {
    unsigned long v = 99, t = 99;
    EXPECT_EQ(1u, db.ReadField("V", &v));
    EXPECT_EQ(1u, db.ReadField("T", &t));  // a number kept as text
    EXPECT_EQ(cases[i].read, v);
    EXPECT_EQ(cases[i].read, t);
  }
  EXPECT_EQ(4u, i);
}

TEST(TableStoreTest, TextsLongerThanTheBufferAreCutToFit) {
  ScratchDir dir;
  const std::string name = dir / "CUT";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "INFO:C:254"}));
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("INFO", std::string(254, 'z').c_str()));
  ASSERT_NE(0u, db.PerformChanges());
  ASSERT_EQ(1u, db.GoTop());
  // One byte short of the full text and its terminator: 253 characters arrive, and the result is
  // still 1, so a caller is not told of the cut.
  char buf[254];
  ASSERT_EQ(1u, db.ReadField("INFO", buf, sizeof(buf)));
  EXPECT_EQ(std::string(253, 'z'), buf);
  // A single byte has room for the terminator alone. The '#' proves that it is written.
  char one[1] = {'#'};
  ASSERT_EQ(1u, db.ReadField("INFO", one, 1));
  EXPECT_EQ('\0', one[0]);
  // With size 0 not even the terminator fits, so the read is refused.
  EXPECT_EQ(0u, db.ReadField("INFO", buf, 0));
  EXPECT_EQ(0u, db.ReadField("INFO", nullptr, 10));
}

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
  // Unlike a refused field definition, a refused write does not spoil the pending row: the writes
  // and the commit that follow succeed.
  EXPECT_EQ(0u, db.WriteField("NoSuchField", 1));
  EXPECT_EQ(0u, db.WriteField("Address", static_cast<const char*>(nullptr)));
  EXPECT_EQ(0u, db.WriteField(nullptr, 1));
  EXPECT_EQ(1u, db.WriteField("datachan", 4));  // names are case-insensitive
  EXPECT_EQ(1u, db.WriteField("ADDRESS", "abc"));
  ASSERT_NE(0u, db.PerformChanges());
  EXPECT_EQ(0u, db.PerformChanges()) << "committed twice";

  ASSERT_EQ(1u, db.GoTop());
  EXPECT_EQ(1u, db.ReadField("DATACHAN", &v));
  EXPECT_EQ(4u, v);
  EXPECT_EQ(0u, db.ReadField("NoSuchField", &v));
  // Reading a number has three outcomes: 1 for success, 0 for an unknown name, a null target or no
  // current row, and an error code when the text is not a number.
  EXPECT_EQ(orvanel::system_error::kInvalidData, db.ReadField("Address", &v))
      << "\"abc\" is no number";
  EXPECT_EQ(0u, db.ReadField("ID", static_cast<unsigned long*>(nullptr)));
  EXPECT_EQ(1u, db.ReadField("address", buf, sizeof(buf)));
  EXPECT_STREQ("abc", buf);
  // Stepping past the only row leaves no current one, so the next read returns 0.
  EXPECT_EQ(0u, db.GoNext());
  EXPECT_EQ(0u, db.ReadField("ID", &v)) << "read past the end";
}

// Names of every length up to the longest, each passed in a buffer just
// large enough for it, so that a lookup reading past the end of a name
// shows under the sanitizers; and names one byte short or long of a field's.
TEST(TableStoreTest, FieldNamesOfEveryLengthAreMatchedWithoutReadingPastThem) {
  ScratchDir dir;
  CXDataBaseL db;
  // Each name is the start of the next, so a comparison that stops too early would pick a
  // neighbouring field.
  const std::vector<std::string> names = {"A",         "AB",        "ABC",     "ABCD",
                                          "ABCDE",     "ABCDEF",    "ABCDEFG", "ABCDEFGH",
                                          "ABCDEFGHI", "ABCDEFGHIJ"};
  std::vector<std::string> fields = {"ID:N:5"};  // the one the index keys on
  for (const std::string& n : names) fields.push_back(n + ":N:5");
  ASSERT_TRUE(CreateTable(&db, dir / "L", fields));
  auto exact = [](const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
  };
  for (int row = 0; row < 3; ++row) {
    ASSERT_EQ(1u, db.AddRecord());
    for (size_t k = 0; k < names.size(); ++k) {
      // Values differ for every row and field, as in row 2, ABCD: 10 * 2 + 3 = 23, so a mix-up of
      // either shows on reading.
      ASSERT_EQ(1u, db.WriteField(exact(names[k]).get(), static_cast<int>(10 * row + k)))
          << names[k];
      EXPECT_EQ(0u, db.WriteField(exact(names[k] + "X").get(), 1)) << names[k] << "X";
    }
    ASSERT_NE(0u, db.PerformChanges());
  }
  ASSERT_EQ(1u, db.GoTop());
  // ID is never written, so the rows have equal keys and are expected in the order they were
  // added.
  for (int row = 0; row < 3; ++row, db.GoNext()) {
    for (size_t k = 0; k < names.size(); ++k) {
      unsigned long v = 99;
      ASSERT_EQ(1u, db.ReadField(exact(names[k]).get(), &v)) << names[k];
      EXPECT_EQ(10u * row + k, v) << names[k];
      // A name that runs one byte on, or differs in its last byte, is no
      // field's; the next field's name is the one the lookup tries first.
      const std::string& next = names[(k + 1) % names.size()];
      // After ABC is read, the next name is ABCD, and the lookups tried are ABCDQ and ABCQ. After
      // the last name it wraps round to A, giving AQ and Q.
      std::string changed = next;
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
  // The first three rows keep the field order and change only the case; the last two change the
  // order as well.
  const std::vector<std::vector<Write>> rows = {
      {{"ID", 'I'}, {"NAME", 'N'}, {"CODE", 'C'}}, {{"id", 'I'}, {"name", 'N'}, {"code", 'C'}},
      {{"Id", 'I'}, {"NaMe", 'N'}, {"cODE", 'C'}}, {{"CODE", 'C'}, {"ID", 'I'}, {"NAME", 'N'}},
      {{"name", 'N'}, {"code", 'C'}, {"ID", 'I'}},
  };
  std::vector<std::string> expected;
  char name[16];  // the same buffer each time, as a caller formatting names would pass
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::string text = "n" + std::to_string(row);
    ASSERT_EQ(1u, db.AddRecord());
    for (const Write& w : rows[row]) {
      std::snprintf(name, sizeof(name), "%s", w.spelling);
      // Each field gets its own value from the row number: row 3 must read back as 3|n3|13.
      unsigned long result = w.field == 'I'   ? db.WriteField(name, row)
                             : w.field == 'N' ? db.WriteField(name, text.c_str())
                                              : db.WriteField(name, 10 + row);
      ASSERT_EQ(1u, result) << w.spelling;
    }
    // These names are one character longer or shorter than a real one. They come after the good
    // writes, so a wrong match would overwrite a value that the walk checks later.
    for (const char* wrong : {"IDX", "I", "NAM", "CODES"}) {
      std::snprintf(name, sizeof(name), "%s", wrong);
      EXPECT_EQ(0u, db.WriteField(name, 1)) << wrong;
    }
    ASSERT_NE(0u, db.PerformChanges());
    expected.push_back(std::to_string(row) + "|" + text + "|" + std::to_string(10 + row));
  }
  db.CloseTable();
  EXPECT_EQ(expected, WalkTable(dir / "A", {"ID", "NAME", "CODE"}));

  // The same names now lie in another order. A position remembered from table A would put the ID
  // into CODE, which has the same type and width and would take it without complaint.
  ASSERT_TRUE(CreateTable(&db, dir / "B", {"CODE:N:5", "ID:N:5", "NAME:C:10"}));
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("ID", 7));
  ASSERT_EQ(1u, db.WriteField("NAME", "b"));
  ASSERT_EQ(1u, db.WriteField("CODE", 8));
  ASSERT_NE(0u, db.PerformChanges());
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"8|7|b"}, WalkTable(dir / "B", {"CODE", "ID", "NAME"}));
}

}  // namespace
}  // namespace orvanel_test
