// A table's life: reopening, refusing everything while closed or unnamed,
// creating over a table, zapping, and what opening does with an index out of
// step, a tag the store cannot keep or files it may only read.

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

TEST(TableStoreTest, ReopenedTablesKeepTheirRowsAndTakeMore) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    // Gives the rows 1|a1, 2|a2 and 3|a3, which must still stand before the later ones at the end.
    for (int id = 1; id <= 3; ++id) AddService(&db, id, "a" + std::to_string(id));
    db.SetFlushOn();
    db.CloseTable();
    db.CloseTable();  // harmless
  }
  // Each round opens the table with a new object and leaves the closing to its destructor, so a
  // row must also last without a call to CloseTable.
  for (int round = 0; round < 2; ++round) {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    AddService(&db, 10 + round, "b");
  }
  EXPECT_EQ((std::vector<std::string>{"1|a1", "2|a2", "3|a3", "10|b", "11|b"}),
            WalkTable(name, {"ID", "Address"}));
  EXPECT_TRUE(IndexMatchesData(name));
}

// Closing a table that was never opened counts as success, while moving, adding, zapping and
// reading all give 0 and touch nothing.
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
  // A missing directory gives a different code from a missing file. The backslash in the name has
  // to be taken as a separator for this.
  db.SetTableName((dir / "no_such_dir\\MISSING").c_str());
  EXPECT_EQ(orvanel::system_error::kPathNotFound, db.OpenTable());
  // The text is 11 bytes long, less than the 32 that the file header alone takes up.
  WriteFile(dir / "DAMAGED.dbf", "not a table");
  db.SetTableName((dir / "DAMAGED").c_str());
  EXPECT_EQ(orvanel::system_error::kInvalidData, db.OpenTable());
  // A name has been set by now, so it is the missing field definition that makes this fail.
  EXPECT_EQ(0u, db.CreateTable()) << "no definition";
}

TEST(TableStoreTest, CreatingOverATableReplacesIt) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    for (int id = 1; id <= 5; ++id) AddService(&db, id, "x");
  }
  CXDataBaseL db;
  // The new definition shares only ID with the old one, so both the old rows and the old fields
  // have to go.
  ASSERT_TRUE(CreateTable(&db, name, {"ID:N:5", "Acronym:C:30"}));
  EXPECT_EQ(0u, db.GoTop()) << "the new table is empty";
  ASSERT_EQ(1u, db.AddRecord());
  ASSERT_EQ(1u, db.WriteField("Acronym", "BR1"));
  // A refused write to an unknown field does not spoil the row being added: the commit that
  // follows still succeeds and keeps Acronym.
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
  // Puts the walk on a record first, so that the read after the zap shows whether the old record
  // is still held.
  ASSERT_EQ(1u, db.GoTop());
  EXPECT_EQ(1u, db.Zap());
  EXPECT_EQ(0u, db.GoTop());
  unsigned long v;
  EXPECT_EQ(0u, db.ReadField("ID", &v)) << "the walk's record went with the zap";
  // The table must stay usable after the zap without being opened again, and this row becomes its
  // only one.
  AddService(&db, 42, "after");
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"42"}, Ids(name));
  EXPECT_TRUE(IndexMatchesData(name));
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  // Room for exactly one row shows that the file was really shortened and that the 20 old rows
  // were not just left uncounted.
  EXPECT_EQ(dbf.header_length + dbf.record_length + 1u, dbf.bytes.size());
}

// An index that is missing, damaged or out of step is rebuilt on opening.
TEST(TableStoreTest, IndexesThatDisagreeAreRebuiltOnOpening) {
  // The first four cases harm the index file itself. The last three change the data file and leave
  // a well-formed index that no longer describes it.
  const struct {
    const char* what;
    void (*spoil)(const std::string& name);
  } cases[] = {
      {"missing", [](const std::string& n) { std::remove((n + ".cdx").c_str()); }},
      {"empty", [](const std::string& n) { WriteFile(n + ".cdx", ""); }},
      {"garbage", [](const std::string& n) { WriteFile(n + ".cdx", std::string(3072, '\x5a')); }},
      {"truncated",
       [](const std::string& n) { WriteFile(n + ".cdx", ReadFile(n + ".cdx").substr(0, 1500)); }},
      {"row added behind its back",
       [](const std::string& n) {
         DbfFile dbf;
         ASSERT_TRUE(ReadDbf(n + ".dbf", &dbf));
         // Copying an existing row gives one of the right length with all fields filled. Only the
         // five bytes of ID, which follow the deletion flag, are then replaced.
         std::string rec = dbf.Record(0);
         rec.replace(1, 5, "  777");
         // The old end mark is taken off before the row is added and a new one is put after it, so
         // the data file stays sound and only the index is out of step.
         std::string bytes = dbf.bytes.substr(0, dbf.bytes.size() - 1) + rec + "\x1a";
         // Setting only the lowest byte of the count is enough here: 300 is 0x012c and 301 is
         // 0x012d, so nothing carries into the next byte. A starting count of 255 would need both
         // bytes changed.
         bytes[4] = static_cast<char>(dbf.count + 1);
         WriteFile(n + ".dbf", bytes);
       }},
      {"key changed behind its back",
       [](const std::string& n) {
         DbfFile dbf;
         ASSERT_TRUE(ReadDbf(n + ".dbf", &dbf));
         // One byte past the header is the ID of the first row, behind its deletion flag. The new
         // text has the same width, so neither the size nor the row count hints at the change.
         dbf.bytes.replace(dbf.header_length + 1, 5, "  999");
         WriteFile(n + ".dbf", dbf.bytes);
       }},
      {"row deleted behind its back", [](const std::string& n) { MarkDeleted(n, {3}); }},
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
    // Read after the spoiling, since the data file is what counts: a row added, changed or deleted
    // there must show in the result as well.
    std::vector<std::string> before = Ids(name);
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      AddService(&db, 5000, "after");
    }
    EXPECT_TRUE(IndexMatchesData(name));
    // 5000 is both the last row written and the largest ID, so it belongs at the end of the list.
    before.push_back("5000");
    EXPECT_EQ(before, Ids(name));
  }
}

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
  // The index is created without entries, although the table has a row, so the reads below cannot
  // have come from it.
  ASSERT_EQ(0u, orvanel_test::CreateIndexAt((name + ".cdx").c_str(), tag, {}, &raw).code());
  // Lets go of the index file before the store opens it.
  raw.reset();
  const std::string dbf = ReadFile(name + ".dbf");
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  // Opening still succeeds, but a change would leave the tag out of date, so adding and zapping
  // are both refused while reading goes on working.
  EXPECT_EQ(0u, db.AddRecord());
  EXPECT_EQ(0u, db.Zap());
  ASSERT_EQ(1u, db.GoTop());
  unsigned long id = 0;
  EXPECT_EQ(1u, db.ReadField("ID", &id));
  EXPECT_EQ(1u, id);
  // Packing on close would be another way to write, so it is asked for here to show that the data
  // file still keeps every byte.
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
  // Some users, such as root, may write whatever the permissions say. Opening for update shows
  // whether the files are really read-only, as the test would otherwise expect a refusal that
  // never comes.
  FILE* probe = std::fopen((name + ".dbf").c_str(), "r+b");
  if (probe != nullptr) {
    std::fclose(probe);
    // GTEST_SKIP leaves the test at once, so the permissions have to be given back on this path as
    // well as at the end.
    fs::permissions(name + ".dbf", fs::perms::owner_all);
    fs::permissions(name + ".cdx", fs::perms::owner_all);
    GTEST_SKIP() << "permissions do not stop this user from writing";
  }
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    EXPECT_EQ(0u, db.AddRecord());
    db.CloseTable();
  }
  // This walk has to come before the permissions are restored, as it shows that the row can be
  // read from files that cannot be written.
  EXPECT_EQ(std::vector<std::string>{"7|ro"}, WalkTable(name, {"ID", "Address"}));
  fs::permissions(name + ".dbf", fs::perms::owner_all);
  fs::permissions(name + ".cdx", fs::perms::owner_all);
}

}  // namespace
}  // namespace orvanel_test
