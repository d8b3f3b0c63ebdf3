// A repair that cannot write says why, from the system's code, and names
// the file: a read-only file system is not a table "of a kind the store
// does not write". Posix only (a private mount).

#include <gtest/gtest.h>

#ifndef _WIN32

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "platform/system_error.h"
#include "scratch_mount_helper.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

// The stderr of `command` run by the shell, and its exit status.
int RunCapturing(const std::string& command, std::string* err) {
  const std::string path = "/dev/shm/r30-" + std::to_string(getpid()) + ".txt";
  const int status = std::system((command + " 2>" + path).c_str());
  *err = ReadFile(path);
  std::remove(path.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty catalog of server 0x12 in `dir`.
void CreateEmptyCatalog(const std::string& dir) {
  InDirectory here(dir);
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetDBPath(dir.c_str());
  ASSERT_NE(0u, catalog.CreateCatalog());
}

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
  EXPECT_EQ(orvanel::system_error::kWriteProtect, outcome.error.code()) << "from EROFS";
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
  CreateEmptyCatalog(scratch.path());
  ASSERT_TRUE(disk->SetReadOnly(true));
  std::string said;
  EXPECT_EQ(1, RunCapturing(BinDir() + "/orvanel repair " + scratch.path(), &said));
  EXPECT_NE(std::string::npos,
            said.find("orvanel repair: CAT_0012 cannot be written (CAT_0012.dbf: read-only file "
                      "system); not repaired"))
      << said;
  ASSERT_TRUE(disk->SetReadOnly(false));
}

// An index to rebuild on a full disk: the rebuild's failure is the disk's,
// said as such, never a table "of a kind the store does not write".
TEST(RepairRefusal, AFullDiskIsSaidAsSuch) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 1 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  CreateEmptyCatalog(scratch.path());
  WriteFile(scratch / "CAT_0012.cdx", "");
  FillDisk(scratch.path(), "filler");
  std::string said;
  EXPECT_EQ(1, RunCapturing(BinDir() + "/orvanel repair " + scratch.path(), &said));
  EXPECT_NE(std::string::npos,
            said.find("orvanel repair: CAT_0012 cannot be written (CAT_0012.cdx: no space left "
                      "on the device); not repaired"))
      << said;
  EXPECT_EQ(std::string::npos, said.find("of a kind")) << said;
  std::remove((scratch / "filler").c_str());
  EXPECT_EQ(0, RunCapturing(BinDir() + "/orvanel repair " + scratch.path(), &said)) << said;
}

// create names the system's reason when the tables cannot be written.
TEST(CreateRefusal, AFullDiskIsSaidAsSuch) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 1 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, mkdir(db.c_str(), 0755));
  FillDisk(scratch.path(), "filler");
  std::string said;
  EXPECT_EQ(1, RunCapturing(BinDir() + "/orvanel create --db " + db + " " + FixturesDir() +
                                "/../../examples/catalog.json",
                            &said));
  EXPECT_NE(std::string::npos,
            said.find(": the catalog's tables cannot be created (CAT_0012: no space left on the "
                      "device)"))
      << said;
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
