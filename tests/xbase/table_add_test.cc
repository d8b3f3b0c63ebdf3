// Adding rows to a table: what an uncommitted record leaves, what a record
// being added reads, the fields a row does not write, and the keys of the
// numbers it does.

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

TEST(TableStoreTest, UncommittedRecordsLeaveNoTrace) {
  ScratchDir dir;
  const std::string name = dir / "SVC";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, kServiceFields));
    AddService(&db, 1, "first");
    db.CloseTable();
  }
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
  db.CloseTable();  // abandons the second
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
  unsigned long v = 1;
  char buf[40];
  ASSERT_EQ(1u, db.ReadField("ID", &v));
  EXPECT_EQ(0u, v) << "a new record is blank";
  ASSERT_EQ(1u, db.WriteField("Address", "pending"));
  ASSERT_EQ(1u, db.ReadField("Address", buf, sizeof(buf)));
  EXPECT_STREQ("pending", buf);
}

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
    ASSERT_EQ(1u, db.WriteField("DataPathID", "5,"));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
  }
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  ASSERT_EQ(4u, dbf.count);
  EXPECT_EQ("     2" + std::string(dbf.record_length - 6, ' '), dbf.Record(1));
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
  const std::vector<std::pair<std::string, std::string>> rows = {
      {std::string(10, 'a'), std::string(40, 'b')},
      {"cc", "d"},
      {"", std::string(12, 'e')},
      {"f", ""},
  };
  auto field = [](const std::string& text, size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, ' ');
    return f;
  };
  CXDataBaseL db;
  for (const auto& t : tables) {
    SCOPED_TRACE(t.name);
    ASSERT_TRUE(CreateTable(
        &db, t.name,
        {"ID:N:5", "A:C:" + std::to_string(t.a_width), "B:C:" + std::to_string(t.b_width)}));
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
  const unsigned long widest = ULONG_MAX;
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

}  // namespace
}  // namespace orvanel_test
