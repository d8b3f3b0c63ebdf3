// Packing a table on close: deleted rows go, a table without them stays
// byte for byte, and a pack that cannot write or faces a reader or files
// spelled in another case loses nothing.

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
  for (uint32_t r = 0; r < 2000; ++r) {
    if (r % 3 == 1 || (r >= 500 && r < 900)) {
      deleted.push_back(r);
    } else {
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
    ASSERT_EQ(1u, db.AddRecord());  // makes this object the table's writer
    db.SetPackOn();
    db.CloseTable();
  }
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  EXPECT_EQ(expected.size(), dbf.count);
  EXPECT_EQ(dbf.header_length + dbf.count * dbf.record_length + 1, dbf.bytes.size());
  EXPECT_EQ(0x1A, dbf.bytes.back());
  EXPECT_EQ(expected, Ids(name));
  EXPECT_EQ("r4", WalkTable(name, {"Address"})[2]);
  EXPECT_TRUE(IndexMatchesData(name));
}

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
    ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
    const std::string dbf = ReadFile(name + ".dbf");
    const std::string cdx = ReadFile(name + ".cdx");
    // A directory where the pack would put its file.
    std::filesystem::create_directory(name + blocked);
    const std::vector<std::string> files = ListDir(dir.path());
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.AddRecord());
    db.SetPackOn();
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
  auto read_one = [&] {
    char id[16];
    ASSERT_EQ(1u, reader.ReadField("ID", id, sizeof id));
    walked.push_back(id);
  };
  ASSERT_EQ(1u, reader.GoTop());
  read_one();
  {
    CXDataBaseL writer;
    writer.SetTableName(name.c_str());
    ASSERT_EQ(1u, writer.OpenTable());
    ASSERT_EQ(1u, writer.AddRecord());
    writer.SetPackOn();
    EXPECT_EQ(OnWindows() ? 0u : 1u, writer.CloseTable());
  }
  while (reader.GoNext() == 1) read_one();
  EXPECT_EQ(live, walked);
  reader.CloseTable();
  EXPECT_EQ(live, Ids(name));
  if (OnWindows()) {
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
    db.SetTableName((dir / "svc").c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.AddRecord());
    db.SetPackOn();
    EXPECT_EQ(1u, db.CloseTable());
  }
  const std::vector<std::string> after = ListDir(dir.path());
  EXPECT_EQ(files.size(), after.size()) << "a second copy of the table";
  for (const std::string& file : after) {
    DbfFile dbf;
    if (file.size() > 4 &&
        (file.substr(file.size() - 4) == ".dbf" || file.substr(file.size() - 4) == ".DBF")) {
      ASSERT_TRUE(ReadDbf(dir / file, &dbf));
      EXPECT_EQ(8u, dbf.count);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"2", "3", "4", "5", "7", "8", "9", "10"}), Ids(dir / "svc"));
}

}  // namespace
}  // namespace orvanel_test
