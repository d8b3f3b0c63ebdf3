// create on a directory that is a mount point of its own: the catalog is
// staged on the target's file system, so the renames that put it in place
// never cross devices. Posix only: mounting is how the case is made.

#ifndef _WIN32

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scratch_mount_helper.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

std::string Orvanel() { return BinDir() + (OnWindows() ? "/orvanel.exe" : "/orvanel"); }

TEST(CreateOnAMountPoint, StagesOnTheTargetsFileSystem) {
  ScratchDir scratch;
  const std::string db = scratch / "db";
  WriteFile(scratch / "marker", "");
  std::filesystem::create_directory(db);
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(db, 4 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string json = FixturesDir() + "/../../examples/catalog.json";
  for (const bool force : {false, true}) {
    std::vector<std::string> args = {"create", "--db", db, json};
    if (force) args.insert(args.begin() + 1, "--force");
    ProcessResult run = RunProgram(Orvanel(), args);
    ASSERT_EQ(0, run.exit_code) << run.err;
    std::vector<std::string> expected = TableFileNames("0012");
    expected.push_back("svclut.txt");
    EXPECT_EQ(Sorted(expected), ListDir(db));
    // Nothing was staged beside the mount point.
    EXPECT_EQ((std::vector<std::string>{"db", "marker"}), ListDir(scratch.path()));
  }
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
