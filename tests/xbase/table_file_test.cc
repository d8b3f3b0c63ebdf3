// The bytes of the data files we write, and data files laid out as other
// writers lay them out.

#include "xbase/dbf/table_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "platform/system_error.h"
#include "support/test_support.h"
#include "xbase/dbf_builder_helper.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Gives two lowercase digits per byte with no separators, so the result compares directly with the
// reference text once that has lost its spaces.
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Reading as unsigned char keeps bytes of 0x80 and above from turning negative, which would
  // index before the start of digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Created anew, and over a table with more and longer rows, whose bytes
// must all give way.
class TableFileLayoutTest : public ::testing::TestWithParam<bool> {};

// The expected numbers follow from the two fields. The header is 32 + 2 * 32 + 1 = 97 bytes (61
// 00), a row is 1 + 5 + 8 = 14 (0e 00), and the whole file is 97 + 3 * 14 + 1 = 140. ID starts at
// 1, behind the deletion flag, and NAME at 6.
TEST_P(TableFileLayoutTest, ASmallTableIsLaidOutByteForByte) {
  ScratchDir dir;
  const std::string name = dir / "CATS";
  CXDataBaseL db;
  // The table written first has 20 rows of 1 + 5 + 200 + 20 = 226 bytes, far more than the 140
  // expected later. Any byte that survives the second creation shows up in the size or in the
  // comparison.
  if (GetParam()) {
    ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "NOTE:C:200", "WHEN:C:20"}));
    for (int i = 0; i < 20; ++i) {
      ASSERT_EQ(1u, db.AddRecord());
      ASSERT_EQ(1u, db.WriteField("ID", 100 + i));
      ASSERT_EQ(1u, db.WriteField("NOTE", "left over"));
      ASSERT_NE(0u, db.PerformChanges());
    }
    ASSERT_EQ(1u, db.CloseTable());
  }
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "NAME:C:8"}));
  const char* names[] = {"ALPHA", "BETA", "GAMMA"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", i + 1));
    ASSERT_EQ(1u, db.WriteField("NAME", names[i]));
    ASSERT_NE(0u, db.PerformChanges());
  }
  db.CloseTable();
  // The reference layout of this table, its date bytes (1-3) left as 00.
  const char* expected[] = {
      "03 00 00 00 03 00 00 00 61 00 0e 00 00 00 00 00",
      "00 00 00 00 00 00 00 00 00 00 00 00 01 03 00 00",
      "49 44 00 00 00 00 00 00 00 00 00 4e 01 00 00 00",
      "05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "4e 41 4d 45 00 00 00 00 00 00 00 43 06 00 00 00",
      "08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
      "0d 20 20 20 20 20 31 41 4c 50 48 41 20 20 20 20",
      "20 20 20 20 32 42 45 54 41 20 20 20 20 20 20 20",
      "20 20 33 47 41 4d 4d 41 20 20 20 1a",
  };
  // The reference is joined into one run of digits. std::remove only moves the kept characters
  // forward, so erase has to cut off what is left at the end.
  std::string want;
  for (const char* line : expected) want += line;
  want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
  std::string bytes = ReadFile(name + ".dbf");
  // This is an assertion and not an expectation because the lines below index into bytes, which
  // needs the file to be there in full.
  ASSERT_EQ(140u, bytes.size());
  std::time_t now = std::time(nullptr);
  std::tm* today = std::localtime(&now);
  // tm_year counts from 1900, so 2028 is stored as 128. Without the cast a signed char would read
  // that as -128 and the comparison would fail. tm_mon counts from 0, hence the added 1 in the
  // next check.
  EXPECT_EQ(today->tm_year, static_cast<unsigned char>(bytes[1]));
  EXPECT_EQ(today->tm_mon + 1, bytes[2]);
  EXPECT_EQ(today->tm_mday, bytes[3]);
  // The date has been checked on its own. It is cleared here because it changes from day to day
  // while the reference holds 00 in these places.
  bytes[1] = bytes[2] = bytes[3] = 0;
  EXPECT_EQ(want, Hex(bytes));
  EXPECT_TRUE(IndexMatchesData(name));
}

// Bool() runs the test with false, a table created anew, and with true, one created over the
// larger table.
INSTANTIATE_TEST_SUITE_P(AnewAndOverALargerTable, TableFileLayoutTest, ::testing::Bool());

// Every commit must leave the count, the rows, the end mark and the index in step on disk, not
// just the closing of the table. The checks therefore sit inside the loop, while db is still open.
TEST(TableFileTest, FilesAreWholeAfterEveryCommit) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  CXDataBaseL db;
  ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
  for (uint32_t n = 1; n <= 40; ++n) {
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", static_cast<int>(n)));
    ASSERT_NE(0u, db.PerformChanges());
    // Read while the table is open, as a copy taken now would be.
    DbfFile dbf;
    ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
    ASSERT_EQ(n, dbf.count);
    // The last 1 is the end mark. With a header of 193 bytes and rows of 300, the file has 494
    // bytes after the first row and 12194 after the fortieth.
    ASSERT_EQ(dbf.header_length + n * dbf.record_length + 1u, dbf.bytes.size());
    ASSERT_EQ('\x1a', dbf.bytes.back());
    ASSERT_TRUE(IndexMatchesData(name)) << "after row " << n;
  }
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  // 32 bytes of file header, 32 for each of the five field descriptors and one for the terminator:
  // 193.
  EXPECT_EQ(32 + 5 * 32 + 1, dbf.header_length);
  // The leading 1 is the deletion flag and the rest are the widths of the five fields: 300.
  EXPECT_EQ(1 + 5 + 5 + 30 + 5 + 254, dbf.record_length);
  // Names are stored in upper case, though callers may spell them otherwise, such as "Address".
  const char* upper[] = {"ID", "DATACHAN", "ADDRESS", "TYPE", "DATAPATHID"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(upper[i], dbf.fields[i].name);
    // The position stored in each descriptor must equal the one found by adding up the widths
    // before it.
    EXPECT_EQ(static_cast<uint32_t>(dbf.fields[i].offset), dbf.fields[i].displacement);
  }
}

// Layouts other writers use, each opened and walked.
TEST(TableFileTest, OtherWritersLayoutsOpen) {
  // The names are in lower case on purpose: the walks below ask for "ID" and "id", and both must
  // find the field.
  const std::vector<DbfFieldSpec> fields = {{"id", 'N', 5, 0}, {"name", 'C', 6, 0}};
  // Each row is 12 bytes: the flag, five for the number and six for the text. The star marks the
  // second row as deleted, so walks pass over it while it still takes up room in the file.
  const std::vector<std::string> rows = {"     1alpha ", "*    2beta  ", "     3gamma "};
  const struct {
    const char* what;
    DbfLayout layout;
    bool writable;
  } cases[] = {
      {"plain", DbfLayout(), true},
      {"header ends 0D 00", DbfLayout().Extra(1), true},
      {"no displacements, no code page", DbfLayout().NoDisplacements().CodePage(0), true},
      {"no index flag", DbfLayout().Flags(0), true},
      {"no end mark", DbfLayout().NoEndMark(), true},
      {"visual backlink", DbfLayout().Version(0x30).Extra(263), false},
      {"memo version", DbfLayout().Version(0x83), false},
      {"foxpro memo version", DbfLayout().Version(0xF5), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string name = dir / "T";
    WriteFile(name + ".dbf", BuildDbf(c.layout, fields, rows));
    EXPECT_EQ((std::vector<std::string>{"1|alpha", "3|gamma"}), WalkTable(name, {"ID", "NAME"}));
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // A layout that may not be written still opens and reads. The refusal comes only when a row is
    // to be added.
    ASSERT_EQ(c.writable ? 1u : 0u, db.AddRecord());
    if (!c.writable) continue;
    ASSERT_EQ(1u, db.WriteField("ID", 4));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
    // The new row follows the three stored ones, and the deleted row 2 is neither shown nor
    // reused.
    EXPECT_EQ((std::vector<std::string>{"1", "3", "4"}), WalkTable(name, {"id"}));
    EXPECT_TRUE(IndexMatchesData(name));
    DbfFile dbf;
    ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
    // Writing sets bit 0 of byte 28 even where the file came without it, as in the case built with
    // Flags(0).
    EXPECT_EQ(1, dbf.bytes[28] & 1) << "structural index flag";
    // Four rows are counted, since the deleted one stays in place. The final 1 requires an end
    // mark also in the file that was built without one. For the plain layout this is 97 + 4 * 12 +
    // 1 = 146.
    EXPECT_EQ(dbf.header_length + 4u * dbf.record_length + 1, dbf.bytes.size());
  }
}

// A header that does not say where its own rows begin, or how long they
// are, would have every row read shifted: such a file is refused, by the
// store's open and its check alike, with what is wrong in words.
TEST(TableFileTest, HeadersThatMisplaceTheRowsAreRefused) {
  const std::vector<DbfFieldSpec> fields = {{"id", 'N', 5, 0}, {"name", 'C', 6, 0}};
  const std::vector<std::string> rows = {"     1alpha ", "     2beta  "};
  // This is 97, the true header length. The two rows of 12 bytes and the end mark bring the file
  // to 122, the size named in one of the messages. At 96 the terminator falls just outside the
  // header, and 129 lies past the end of the file.
  const int laid_out = 32 + 2 * 32 + 1;
  const struct {
    const char* what;
    DbfLayout layout;
    const char* says;
  } cases[] = {
      {"one byte short", DbfLayout().HeaderLength(laid_out - 1),
       "header length 96, but its 2 field descriptors have no terminator within it"},
      {"no terminator", DbfLayout().NoTerminator(),
       "header length 96, but its 2 field descriptors have no terminator within it"},
      {"two bytes long", DbfLayout().HeaderLength(laid_out + 2),
       "header length 99, its 2 field descriptors and the terminator give 97"},
      {"past the file's end", DbfLayout().HeaderLength(laid_out + 32),
       "header length 129 is past the file's end (122 bytes)"},
      {"record length off", DbfLayout().RecordLength(13), "record length 13, its fields give 12"},
      {"unknown version", DbfLayout().Version(0x02),
       "version byte 0x02 is not that of a dBASE III-shaped table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string name = dir / "T";
    WriteFile(name + ".dbf", BuildDbf(c.layout, fields, rows));
    std::unique_ptr<orvanel::TableFile> table;
    std::string unsound;
    // Open gives the error code and also fills unsound with the wording, which the check further
    // down must repeat.
    EXPECT_EQ(orvanel::system_error::kInvalidData,
              orvanel::TableFile::Open((name + ".dbf").c_str(), &table, &unsound).code());
    EXPECT_EQ("its header is unsound: " + std::string(c.says), unsound);
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    // OpenTable gives 1 on success and a system code on failure, so a result other than 0 does not
    // mean that the table is open.
    EXPECT_EQ(orvanel::system_error::kInvalidData, db.OpenTable());
    std::vector<orvanel::TableFinding> findings;
    // The check itself succeeds on a bad file: the damage is reported as a finding and not as a
    // failed status.
    ASSERT_TRUE(orvanel::CheckTable(name.c_str(), &findings).ok());
    ASSERT_EQ(1u, findings.size());
    EXPECT_EQ(orvanel::TableFinding::kError, findings[0].severity);
    EXPECT_EQ("not a sound data file: " + unsound, findings[0].text);
  }
  // Enciphered rows (dBASE IV's mark) are not rows to read.
  ScratchDir dir;
  const std::string name = dir / "T";
  std::string file = BuildDbf(DbfLayout(), fields, rows);
  // The same fields and rows open in the plain layout, so this one byte is all that causes the
  // refusal.
  file[15] = 1;
  WriteFile(name + ".dbf", file);
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  EXPECT_EQ(orvanel::system_error::kInvalidData, db.OpenTable());
}

TEST(TableFileTest, BinaryFieldsOfVisualTablesAreNotReadAsText) {
  ScratchDir dir;
  const std::string name = dir / "T";
  // The length 10 is given because the row holds zero bytes, at which a plain C string would end.
  // It covers the flag, five bytes for ID and four binary bytes for COUNT.
  WriteFile(name + ".dbf", BuildDbf(DbfLayout().Version(0x30).Extra(263),
                                    {{"ID", 'N', 5, 0}, {"COUNT", 'I', 4, 0}},
                                    {std::string("     7\x01\x00\x00\x00", 10)}));
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  ASSERT_EQ(1u, db.GoTop());
  char buf[16];
  unsigned long v = 0;
  // The text field beside the binary one stays readable: only the field is refused, not the row or
  // the table.
  EXPECT_EQ(1u, db.ReadField("ID", &v));
  EXPECT_EQ(7u, v);
  // buf is larger than the four bytes of the field, so lack of room cannot be the cause of the
  // refusal. The numeric read has to refuse as well.
  EXPECT_EQ(0u, db.ReadField("COUNT", buf, sizeof(buf)));
  EXPECT_EQ(0u, db.ReadField("COUNT", &v));
}

// A process killed between writing a row and counting it in the header
// leaves the row beyond the count: it was never committed.
TEST(TableFileTest, RowsBeyondTheHeaderCountAreNotRows) {
  ScratchDir dir;
  const std::string name = dir / "T";
  const std::vector<DbfFieldSpec> fields = {{"ID", 'N', 5, 0}};
  // Three rows are in the file but the header counts two, so the row with 3 must not be seen.
  WriteFile(name + ".dbf", BuildDbf(DbfLayout().Count(2), fields, {"     1", "     2", "     3"}));
  EXPECT_EQ((std::vector<std::string>{"1", "2"}), WalkTable(name, {"ID"}));
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    // The new row takes the place right after the counted rows and so overwrites the uncounted 3.
    // The size check below proves it: 65 + 3 * 6 + 1 = 84 bytes, with no fourth row.
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 9));
    ASSERT_NE(0u, db.PerformChanges());
  }
  EXPECT_EQ((std::vector<std::string>{"1", "2", "9"}), WalkTable(name, {"ID"}));
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  EXPECT_EQ(dbf.header_length + 3u * dbf.record_length + 1, dbf.bytes.size());
  EXPECT_TRUE(IndexMatchesData(name));
}

TEST(TableFileTest, ReadersLeaveAStaleTailAndWritersTidyIt) {
  ScratchDir dir;
  const std::string name = dir / "T";
  const std::vector<DbfFieldSpec> fields = {{"ID", 'N', 5, 0}};
  // The header counts one row, and behind it lie a second row, the end mark and four stray bytes.
  const std::string stale = BuildDbf(DbfLayout().Count(1), fields, {"     1", "     2"}) + "junk";
  WriteFile(name + ".dbf", stale);
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.GoTop());
    EXPECT_EQ(0u, db.GoNext()) << "the row past the header's count is not read";
  }
  // Opening and walking must not change a byte of the data file, nor leave an index behind where
  // there was none.
  EXPECT_EQ(stale, ReadFile(name + ".dbf"));
  EXPECT_FALSE(FileExists(name + ".cdx"));
  std::vector<std::string> repairs;
  // Repair is what cuts the tail: the file shrinks to the header, the one counted row and the end
  // mark, 65 + 6 + 1 = 72 bytes.
  ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
  EXPECT_FALSE(repairs.empty());
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  EXPECT_EQ(1u, dbf.count);
  EXPECT_EQ(dbf.header_length + dbf.record_length + 1u, dbf.bytes.size());
  EXPECT_EQ('\x1a', dbf.bytes.back());
}

}  // namespace
}  // namespace orvanel_test
