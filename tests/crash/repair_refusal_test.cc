// A repair that cannot write says why, from the system's code, and names
// the file: a read-only file system is not a table "of a kind the store
// does not write". Posix only (a private mount).

#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "scratch_mount_helper.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

TEST(RepairRefusal, ReadOnlyFileSystemIsSaidAndNothingChanges) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 1 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string name = scratch / "BRDC0012";
  {
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    db.AddField("ID", "N", 5, 0);
    db.AddField("ACRONYM", "C", 30, 0);
    db.AddTag("BROADCASTER", "ID", ".NOT. DELETED()", 0, 0);
    ASSERT_NE(0u, db.CreateTable());
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 7));
    ASSERT_NE(0u, db.PerformChanges());
  }
  // Something to mend: the index is damaged.
  WriteFile(name + ".cdx", std::string(1024, 'x'));
  const std::string dbf = ReadFile(name + ".dbf");
  ASSERT_TRUE(disk->SetReadOnly(true));
  orvanel::TagDefinition tag;
  tag.name = "BROADCASTER";
  tag.key = "ID";
  tag.filter = ".NOT. DELETED()";
  orvanel::RepairOutcome outcome = orvanel::RepairTable(name.c_str(), &tag);
  EXPECT_EQ(19u, outcome.error.code()) << "ERROR_WRITE_PROTECT, from EROFS";
  EXPECT_FALSE(outcome.not_our_kind);
  EXPECT_EQ(name + ".dbf", outcome.file);
  EXPECT_TRUE(outcome.repairs.empty());
  EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
  EXPECT_EQ(std::string(1024, 'x'), ReadFile(name + ".cdx"));
  ASSERT_TRUE(disk->SetReadOnly(false));
  outcome = orvanel::RepairTable(name.c_str(), &tag);
  EXPECT_EQ(0u, outcome.error.code());
  ASSERT_EQ(1u, outcome.repairs.size());
}

// The command says it too, naming the table and the file, and exits 1.
TEST(RepairRefusal, TheCommandNamesTheFileAndTheReadOnlyFileSystem) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 1 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  {
    InDirectory here(scratch.path());
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    catalog.SetDBPath(scratch.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
  }
  ASSERT_TRUE(disk->SetReadOnly(true));
  const std::string command = BinDir() + "/orvanel repair " + scratch.path() + " 2>/dev/shm/r18-" +
                              std::to_string(getpid()) + ".txt";
  const int status = std::system(command.c_str());
  const std::string said = ReadFile("/dev/shm/r18-" + std::to_string(getpid()) + ".txt");
  std::remove(("/dev/shm/r18-" + std::to_string(getpid()) + ".txt").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status));
  EXPECT_NE(std::string::npos,
            said.find("orvanel repair: CAT_0012 cannot be written (CAT_0012.dbf: read-only file "
                      "system); not repaired"))
      << said;
  ASSERT_TRUE(disk->SetReadOnly(false));
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
