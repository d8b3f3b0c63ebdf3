// The table store over a seam that fails where a real system fails only now
// and then: every write from the n-th on refused as a full disk or a device
// error, one write refused and the next ones let through, a read that comes
// back short, a rename refused. Each ends as a failure result, the rows
// committed before stay, and the table works again once the fault is gone.
//
// The faulty seam never maps (see fault_env_helper.h): the stores a writer
// would put through a mapping come through Write here, where the fault can
// reach them. The real small disk of table_disk_full_test.cc covers the
// mapped path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crash/catalog_check_helper.h"
#include "crash/fault_env_helper.h"
#include "crash/service_table_helper.h"
#include "platform/env.h"
#include "support/test_support.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

constexpr int kRowsBefore = 12;

// Makes the table with kRowsBefore rows through the plain seam.
void MakeTable(const std::string& name) {
  CXDataBaseL db;
  ASSERT_TRUE(CreateServiceTable(&db, name));
  for (int i = 1; i <= kRowsBefore; ++i) ASSERT_TRUE(AddRow(&db, i)) << "row " << i;
}

// Opens the table through `env` and adds rows until one fails or `limit`
// are in; gives how many went in.
int FillUntilFailure(FaultEnv* env, const std::string& name, int limit) {
  orvanel::ScopedEnv scoped(env);
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) return 0;
  int added = 0;
  while (added < limit && AddRow(&db, kRowsBefore + added + 1)) ++added;
  db.CloseTable();
  return added;
}

// Then, through the plain seam: the rows committed are all there, and more
// go in. `index_sound`: the index agrees with the data before the next
// writer has opened the table, not only after.
void ExpectIntactAndWritable(const std::string& name, int rows, bool index_sound) {
  if (index_sound) {
    EXPECT_TRUE(HoldsRows(name, rows));
  } else {
    std::vector<DataFileRow> data;
    ASSERT_TRUE(ReadDataFile(name + ".dbf", &data));
    EXPECT_EQ(static_cast<size_t>(rows), data.size());
  }
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(AddRow(&db, rows + i)) << "row " << rows + i;
  }
  EXPECT_TRUE(HoldsRows(name, rows + 5));
}

class TableWriteFault : public ::testing::TestWithParam<WriteFault> {};

// A commit writes a handful of times (data row, header, index pages): the
// n-th write of the run falls on each of its steps in turn.
TEST_P(TableWriteFault, AFailedWriteFailsTheCommitAndLosesNoCommittedRow) {
  const WriteFault fault = GetParam();
  for (size_t nth = 1; nth <= 40; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    ScratchDir scratch;
    const std::string name = scratch / "SVC_0012";
    MakeTable(name);
    if (HasFatalFailure()) return;

    FaultEnv env;
    env.FailWrites(nth, fault.code, fault.sticky);
    int added = FillUntilFailure(&env, name, 30);
    ASSERT_GT(env.failed_writes(), 0u) << "the rows never reached write " << nth;
    EXPECT_LT(added, 30);
    // A disk that stays full also fails the writes that would settle the
    // index of the commit that failed: the next writer settles it.
    ExpectIntactAndWritable(name, kRowsBefore + added, !fault.sticky);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, TableWriteFault, ::testing::ValuesIn(kWriteFaults),
                         WriteFaultName);

// A writer stores small changes to index pages the file holds through its
// mapping, only the bytes that changed; without the mapping whole pages
// go through Write. Both must leave the same files, across appends,
// splits and keys that arrive out of order now and then.
TEST(TableMapping, AFillThroughTheMappingLeavesWhatAFillThroughWritesDoes) {
  ScratchDir dir;
  const std::string mapped = dir / "MAPPED", written = dir / "WRITTEN";
  FaultEnv env;  // no fault asked for: only its refusal to map
  for (const std::string& name : {mapped, written}) {
    CXDataBaseL db;
    ASSERT_TRUE(CreateServiceTable(&db, name));
    db.CloseTable();
    orvanel::ScopedEnv scoped(name == written ? &env : orvanel::Env::Default());
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    for (int i = 1; i <= 3000; ++i) {
      ASSERT_TRUE(AddRow(&db, i % 97 == 0 ? i % 13 + 1 : i)) << "row " << i;
    }
    db.CloseTable();
  }
  EXPECT_GT(env.writes(), 0u);
  EXPECT_TRUE(ReadFile(mapped + ".dbf") == ReadFile(written + ".dbf"));
  EXPECT_TRUE(ReadFile(mapped + ".cdx") == ReadFile(written + ".cdx"));
}

TEST(TableCreateFault, CreatingWithAFailedWriteFailsAndARetryWorks) {
  for (size_t nth = 1; nth <= 8; ++nth) {
    SCOPED_TRACE("write " + std::to_string(nth));
    ScratchDir scratch;
    const std::string name = scratch / "SVC_0012";
    {
      FaultEnv env;
      env.FailWrites(nth, 112, true);
      orvanel::ScopedEnv scoped(&env);
      CXDataBaseL db;
      bool created = CreateServiceTable(&db, name);
      if (env.failed_writes() == 0) {
        EXPECT_TRUE(created);
        break;  // creating writes fewer times than nth
      }
      EXPECT_FALSE(created);
      EXPECT_EQ(db.AddRecord(), 0u);
    }
    CXDataBaseL db;
    ASSERT_TRUE(CreateServiceTable(&db, name));
    for (int i = 1; i <= 5; ++i) ASSERT_TRUE(AddRow(&db, i));
    db.CloseTable();
    EXPECT_TRUE(HoldsRows(name, 5));
  }
}

// Reading changes nothing, whatever the reads give: a read cut short fails
// the open or a read, or ends the walk early (the walk's results say only
// "a row" or "no more"), but never gives a row that is not the table's,
// and the files stay as they were.
TEST(TableShortRead, AShortReadNeverGivesAWrongRowAndChangesNothing) {
  ScratchDir scratch;
  const std::string name = scratch / "SVC_0012";
  MakeTable(name);
  if (HasFatalFailure()) return;
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");
  for (size_t nth = 1; nth <= 30; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth));
    FaultEnv env;
    env.ShortenRead(nth);
    {
      orvanel::ScopedEnv scoped(&env);
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      if (db.OpenTable() == 1) {
        int seen = 0;
        for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
          unsigned long id = 0;
          char address[40];
          if (db.ReadField("ID", &id) != 1 ||
              db.ReadField("Address", address, sizeof address) != 1) {
            break;
          }
          ++seen;
          EXPECT_EQ(static_cast<unsigned long>(seen), id);
          EXPECT_EQ("A" + std::to_string(seen * 7919), address);
        }
        EXPECT_LE(seen, kRowsBefore);
        db.CloseTable();
      }
    }
    EXPECT_EQ(ReadFile(name + ".dbf"), dbf);
    EXPECT_EQ(ReadFile(name + ".cdx"), cdx);
    if (env.reads() < nth) break;  // the whole walk read fewer times
  }
  EXPECT_TRUE(HoldsRows(name, kRowsBefore));
}

// Marks the data file's last row deleted, as another program may: the
// next pack removes it.
void MarkLastRowDeleted(const std::string& dbf) {
  std::string bytes = ReadFile(dbf);
  ASSERT_GE(bytes.size(), 12u);
  const size_t header = static_cast<unsigned char>(bytes[8]) |
                        (static_cast<size_t>(static_cast<unsigned char>(bytes[9])) << 8);
  const size_t length = static_cast<unsigned char>(bytes[10]) |
                        (static_cast<size_t>(static_cast<unsigned char>(bytes[11])) << 8);
  bytes[header + (kRowsBefore - 1) * length] = '*';
  WriteFile(dbf, bytes);
}

// A writer that reads short (a page of the index, the header) takes the
// file for damaged or fails the commit; either way no row committed before
// goes, and the next writer finds a sound table.
TEST(TableShortRead, AShortReadOfAWriterFailsCleanlyAndLosesNothing) {
  for (size_t nth = 1; nth <= 40; ++nth) {
    SCOPED_TRACE("read " + std::to_string(nth));
    ScratchDir scratch;
    const std::string name = scratch / "SVC_0012";
    MakeTable(name);
    if (HasFatalFailure()) return;
    FaultEnv env;
    env.ShortenRead(nth);
    int added = FillUntilFailure(&env, name, 30);
    if (env.reads() < nth) break;  // the fill read fewer times
    ExpectIntactAndWritable(name, kRowsBefore + added, true);
  }
}

// A pack writes the table anew beside it and gives the new files the
// table's names: a refused rename, or a write of the new files that fails,
// leaves the table as it was and nothing beside it.
TEST(TablePackFault, APackThatCannotFinishLeavesTheTableAsItWas) {
  struct Case {
    const char* what;
    size_t failed_write;  // 0: none
    bool renames_fail;
  };
  const Case cases[] = {{"rename refused", 0, true},
                        {"first write", 1, false},
                        {"second write", 2, false},
                        {"fourth write", 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string name = scratch / "SVC_0012";
    MakeTable(name);
    if (HasFatalFailure()) return;
    MarkLastRowDeleted(name + ".dbf");
    std::string dbf, cdx;
    FaultEnv env;
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      ASSERT_EQ(db.OpenTable(), 1u);
      ASSERT_NE(0u, db.AddRecord());  // the pack needs a writer
      // As the writer found it (taking it over settles the index).
      dbf = ReadFile(name + ".dbf");
      cdx = ReadFile(name + ".cdx");
      db.SetPackOn();
      orvanel::ScopedEnv scoped(&env);
      if (c.failed_write != 0) env.FailWrites(c.failed_write, 112, true);
      if (c.renames_fail) env.FailRenames(5);
      db.CloseTable();
    }
    if (c.renames_fail) {
      EXPECT_GT(env.renames(), 0u);
    }
    if (c.failed_write != 0) {
      EXPECT_GT(env.failed_writes(), 0u);
    }
    EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
    // Past the change counter, which the close moves for the takeover's
    // settling, pack or not.
    EXPECT_EQ(cdx.substr(12), ReadFile(name + ".cdx").substr(12));
    std::vector<orvanel::DirectoryEntry> entries;
    ASSERT_TRUE(orvanel::Env::Default()->ListDirectory(scratch.path().c_str(), &entries).ok());
    EXPECT_EQ(2u, entries.size()) << "nothing is left beside the table";
    {
      CXDataBaseL db;  // the same pack through the plain seam
      db.SetTableName(name.c_str());
      ASSERT_EQ(db.OpenTable(), 1u);
      ASSERT_NE(0u, db.AddRecord());
      db.SetPackOn();
      db.CloseTable();
    }
    ExpectIntactAndWritable(name, kRowsBefore - 1, true);
  }
}

}  // namespace
}  // namespace orvanel_test
