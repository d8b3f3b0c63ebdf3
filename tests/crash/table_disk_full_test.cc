// The table store on a disk that fills up or turns read-only: every
// failure shows as a failure result, no committed row is lost, and the
// table works again once there is room. Posix only (a tmpfs of a chosen
// size, mounted privately; skipped where mounting is not allowed).

#ifndef _WIN32

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "crash/catalog_check_helper.h"
#include "crash/scratch_mount_helper.h"
#include "crash/service_table_helper.h"
#include "platform/file.h"
#include "support/test_support.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// Where the disk fills decides which write fails first (a data row, the
// header, a new index page or a split); sizes are whole pages of tmpfs.
class TableDiskFull : public ::testing::TestWithParam<size_t> {};

TEST_P(TableDiskFull, FailsClearlyKeepsCommittedRowsAndRecovers) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), GetParam(), &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string name = scratch / "SVC_0012";

  int committed = 0;
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateServiceTable(&db, name));
    while (committed < 100000 && AddRow(&db, committed + 1)) ++committed;
    ASSERT_LT(committed, 100000) << "the disk never filled";
    // Still full: the next row fails the same way and harms nothing.
    EXPECT_FALSE(AddRow(&db, committed + 1));
    db.CloseTable();
  }
  EXPECT_TRUE(HoldsRows(name, committed));

  ASSERT_TRUE(disk->Resize(4 << 20));
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    for (int i = 1; i <= 50; ++i) ASSERT_TRUE(AddRow(&db, committed + i)) << "row " << i;
    db.CloseTable();
  }
  EXPECT_TRUE(HoldsRows(name, committed + 50));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TableDiskFull,
                         ::testing::Values(16 << 10, 20 << 10, 28 << 10, 40 << 10, 64 << 10,
                                           100 << 10, 200 << 10));

TEST(TableDiskFull, CreatingOnAFullDiskFailsAndLeavesRoomToRetry) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 64 << 10, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string name = scratch / "SVC_0012";
  FillDisk(scratch.path(), "filler");
  {
    CXDataBaseL db;
    EXPECT_FALSE(CreateServiceTable(&db, name));
    EXPECT_EQ(db.AddRecord(), 0u);
  }
  ASSERT_EQ(0, unlink((scratch / "filler").c_str()));
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateServiceTable(&db, name));
    for (int i = 1; i <= 20; ++i) ASSERT_TRUE(AddRow(&db, i));
  }
  EXPECT_TRUE(HoldsRows(name, 20));
}

// A store into a page that has no block yet would raise SIGBUS on a full
// disk: the writer's update of such a page (a hole another program left in
// an index, say) must fail as a write does, and work once there is room.
TEST(TableDiskFull, AnUpdateOverAHoleFailsCleanlyAndWorksOnceThereIsRoom) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 256 << 10, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string path = scratch / "SVC_0012.cdx";
  orvanel::File* opened = nullptr;
  const orvanel::LockRange range = {0x7FFFFFFE, 1, false};
  ASSERT_EQ(
      0u, orvanel::File::OpenExclusive(path.c_str(), orvanel::File::kOpenOrMake, &range, 1, &opened)
              .code());
  std::unique_ptr<orvanel::File> file(opened);
  ASSERT_EQ(0u, file->Write(0, "head", 4).code());
  ASSERT_EQ(0u, file->Truncate(128 << 10).code());
  FillDisk(scratch.path(), "filler");
  const std::string page(512, 'p');
  EXPECT_NE(0u, file->Update(64 << 10, page.data(), page.size()).code());
  ASSERT_EQ(0, unlink((scratch / "filler").c_str()));
  EXPECT_EQ(0u, file->Update(64 << 10, page.data(), page.size()).code());
  file.reset();
  EXPECT_EQ(page, ReadFile(path).substr(64 << 10, 512));
}

TEST(TableReadOnlyDisk, OpensForReadingRefusesWritesAndLosesNothing) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 1 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string name = scratch / "SVC_0012";
  {
    CXDataBaseL db;
    ASSERT_TRUE(CreateServiceTable(&db, name));
    for (int i = 1; i <= 30; ++i) ASSERT_TRUE(AddRow(&db, i));
  }
  const std::string dbf = ReadFile(name + ".dbf");
  const std::string cdx = ReadFile(name + ".cdx");

  ASSERT_TRUE(disk->SetReadOnly(true));
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    EXPECT_FALSE(AddRow(&db, 31));
    db.CloseTable();
  }
  EXPECT_TRUE(HoldsRows(name, 30));
  {
    CXDataBaseL db;
    EXPECT_FALSE(CreateServiceTable(&db, scratch / "NEW"));
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    db.SetPackOn();
    db.SetFlushOn();
    db.CloseTable();
  }
  EXPECT_EQ(ReadFile(name + ".dbf"), dbf);
  EXPECT_EQ(ReadFile(name + ".cdx"), cdx);

  ASSERT_TRUE(disk->SetReadOnly(false));
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(db.OpenTable(), 1u);
    ASSERT_TRUE(AddRow(&db, 31));
  }
  EXPECT_TRUE(HoldsRows(name, 31));
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
