// The definitions a table's creation takes or refuses: its fields at and
// past their limits, its tag and the expressions the store can evaluate,
// and the keys such a tag keeps.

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

// Declares tables through AddField and AddTag, asks CreateTable to make them, and checks both the
// results and the files on disk. Definitions come before creation, and a refused field keeps
// CreateTable returning 0 until Reset clears the definitions. Rows then go in by AddRecord,
// WriteField and PerformChanges, in that order. The index is compared with the data file once the
// store object has closed the table or gone out of scope.
struct FieldSpec {
  const char* name;
  const char* type;
  unsigned short width;
  unsigned short decimals;
};

TEST(TableStoreTest, RefusedFieldsFailTheCreation) {
  // Several rows lie one step past a limit that FieldsAtTheLimitsAreAccepted allows: N 21 against
  // 20, C 255 against 254, an 11-character name against 10. In ROOM, 4 decimals and the point
  // would fill all 5 bytes and leave no digit before the point.
  const FieldSpec refused[] = {
      {"DATE", "D", 8, 0},   {"ZERO", "N", 0, 0},
      {"WIDE", "N", 21, 0},  {"LONG", "C", 255, 0},
      {"EMPTY", "C", 0, 0},  {"DEC", "C", 10, 2},
      {"ROOM", "N", 5, 4},   {"TOOLONGNAME", "C", 5, 0},
      {"SP ACE", "C", 5, 0}, {"", "C", 5, 0},
      {"1ST", "C", 5, 0},    {"id", "N", 5, 0},  // a second ID, differing only in case
      {"NC", "NC", 5, 0},    {"NUL", "", 5, 0},
  };
  for (const FieldSpec& f : refused) {
    SCOPED_TRACE(std::string(f.name) + " " + f.type);
    ScratchDir dir;
    CXDataBaseL db;
    db.SetTableName((dir / "T").c_str());
    db.Reset();
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    EXPECT_EQ(0u, db.AddField(f.name, f.type, f.width, f.decimals));
    // The tag itself is accepted because its key ID exists, so the 0 from CreateTable below comes
    // from the field refused earlier.
    EXPECT_EQ(1u, db.AddTag("IDX", "ID", ".NOT. DELETED()", 0, 0));
    EXPECT_EQ(0u, db.CreateTable());
    EXPECT_FALSE(FileExists(dir / "T.dbf"));
    db.Reset();  // forgets the refusal
    // Reset must drop the fields, or this second ID would be refused as a duplicate. It must keep
    // the table name, which is not set again before CreateTable.
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
    EXPECT_NE(0u, db.CreateTable());
  }
  ScratchDir dir;
  CXDataBaseL db;
  db.SetTableName((dir / "T").c_str());
  EXPECT_EQ(0u, db.AddField(nullptr, "C", 5, 0));
  EXPECT_EQ(0u, db.AddField("X", nullptr, 5, 0));
  // A lower-case type letter is accepted elsewhere, so it is the 2 decimals on a character field
  // that are refused here.
  EXPECT_EQ(0u, db.AddField("X", "c", 5, 2));
}

TEST(TableStoreTest, FieldsAtTheLimitsAreAccepted) {
  ScratchDir dir;
  CXDataBaseL db;
  db.SetTableName((dir / "T").c_str());
  EXPECT_EQ(1u, db.AddField("ID", "N", 20, 0));
  EXPECT_EQ(1u, db.AddField("PRICE", "N", 8, 2));
  EXPECT_EQ(1u, db.AddField("TEN_CHARS_", "C", 254, 0));
  // Lower case is taken for both name and type. The header then holds LOWER, and either spelling
  // reaches the field.
  EXPECT_EQ(1u, db.AddField("lower", "c", 1, 0));
  EXPECT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
  ASSERT_NE(0u, db.CreateTable());
  ASSERT_EQ(1u, db.AddRecord());
  // A text with more decimals than the field has is rounded, not refused: 12.345 in N(8,2) is
  // stored as 12.35.
  EXPECT_EQ(1u, db.WriteField("PRICE", "12.345"));
  EXPECT_EQ(1u, db.WriteField("LOWER", "q"));
  ASSERT_NE(0u, db.PerformChanges());
  db.CloseTable();
  EXPECT_EQ(std::vector<std::string>{"12.35|q"}, WalkTable(dir / "T", {"PRICE", "lower"}));
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(dir / "T.dbf", &dbf));
  EXPECT_EQ("TEN_CHARS_", dbf.fields[2].name);
  EXPECT_EQ("LOWER", dbf.fields[3].name);
}

struct TagSpec {
  const char* tag;
  const char* key;
  const char* filter;
  int reserved1;
  int reserved2;
  bool accepted;
};

TEST(TableStoreTest, TagsWhoseExpressionsTheStoreCannotEvaluateAreRefused) {
  // A key must be a bare field name, in any case and with blanks around it allowed. A filter may
  // be null, empty or a spelling of "not deleted"; other conditions are refused, as is a nonzero
  // value in either reserved argument.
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
    SCOPED_TRACE(std::string(c.key ? c.key : "(null)") + " FOR " +
                 (c.filter ? c.filter : "(null)"));
    ScratchDir dir;
    const std::string name = dir / "T";
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    db.Reset();
    ASSERT_EQ(1u, db.AddField("ID", "N", 5, 0));
    ASSERT_EQ(1u, db.AddField("NAME", "C", 12, 0));
    EXPECT_EQ(c.accepted ? 1u : 0u, db.AddTag(c.tag, c.key, c.filter, c.reserved1, c.reserved2));
    if (!c.accepted) {
      EXPECT_EQ(0u, db.CreateTable());
      continue;
    }
    ASSERT_NE(0u, db.CreateTable());
    // Neither key follows the order of adding. IDs 3, 1, 2 get the names n1, n3, n2, so ascending
    // ID visits the rows as second, third, first, and ascending NAME as first, third, second.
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
  // The failed creation keeps the declared fields: the tag is accepted only because its key ID is
  // still known.
  ASSERT_EQ(1u, db.AddTag("IDX", "ID", "", 0, 0));
  db.Reset();  // forgets fields and tag
  EXPECT_EQ(0u, db.CreateTable());
}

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
  ASSERT_EQ(0u, orvanel_test::OpenIndexAt((name + ".cdx").c_str(), "", false, &raw).code());
  orvanel_test::IndexAt index = std::move(raw);
  std::vector<orvanel::IndexEntry> entries;
  ASSERT_EQ(0u, index->ReadAll(&entries).code());
  // One of the four rows is marked deleted, yet all four have entries. A tag with the .NOT.
  // DELETED() filter would hold three.
  EXPECT_EQ(4u, entries.size());
}

// An index does not say whether its keys are numbers; an 8-byte key on a
// C(8) field is text, and stays so across reopening.
TEST(TableStoreTest, EightByteCharacterKeysStayCharacterKeys) {
  ScratchDir dir;
  const std::string name = dir / "T";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateTable(&db, name, {"CODE:C:8", "N:N:5"}, "CODE"));
    // The keys include a duplicate and an empty text, and they arrive out of order.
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
    EXPECT_EQ(cdx, ReadFile(name + ".cdx")) << "an agreeing index was rebuilt";
    // This key is built after reopening, when an 8-byte key length alone could equally mean a
    // number. Taken as text, bravo must sort after both alpha rows and before mike.
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("CODE", "bravo"));
    ASSERT_NE(0u, db.PerformChanges());
  }
  EXPECT_TRUE(IndexMatchesData(name));
}

}  // namespace
}  // namespace orvanel_test
