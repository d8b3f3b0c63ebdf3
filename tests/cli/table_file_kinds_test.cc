// What someone who may write the catalog's directory can plant at a table
// file's name: a link to a file elsewhere, which repair, as the tables'
// writer, never writes through, and (posix) a pipe, which no command waits
// on. Each command ends at once with the file named.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvanel_test {
namespace fs = std::filesystem;
namespace {

const char kRefused[] = " is a link, a pipe or a device, not a plain file (refused)";

class PlantedTableFile : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Outcome run = RunOrvanel({"create", "--db", db(), ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
  }
  std::string db() const { return scratch_ / "db"; }
  std::string file() const { return db() + "/" + GetParam(); }

  ScratchDir scratch_;
  ScratchDir outside_;
};

// A link at the table file's name to a file outside, as root another
// user's file that only its owner may read: for a data file the table's
// own bytes moved there (so that a reader following the link finds a
// sound table), for an index a file that is no index at all (which a
// repair would rebuild).
TEST_P(PlantedTableFile, RepairNeverWritesThroughALinkAtItsName) {
  const std::string target = outside_ / "victim";
  const bool data_file = fs::path(GetParam()).extension() == ".dbf";
  const std::string bytes = data_file ? ReadFile(file()) : "someone else's file\n";
  WriteFile(target, bytes);
  GiveToAnotherUser(target);
  std::error_code error;
  fs::remove(file());
  fs::create_symlink(target, file(), error);
  if (error) GTEST_SKIP() << "this system makes no symbolic links for the tests";
  const Outcome repair = RunOrvanel({"repair", db()});
  EXPECT_EQ(1, repair.status);
  EXPECT_NE(std::string::npos, repair.err.find(GetParam() + kRefused + "; not repaired"))
      << repair.err;
  EXPECT_EQ(bytes, ReadFile(target));
  EXPECT_EQ(fs::file_type::symlink, fs::symlink_status(file(), error).type());
}

#ifndef _WIN32

// Runs orvanel under timeout(1), only so that a command that waits for
// ever ends the test instead of hanging it: what is asserted is what the
// command said.
Outcome RunBounded(const std::vector<std::string>& args) {
  std::vector<std::string> words = {"120", BinDir() + "/orvanel"};
  words.insert(words.end(), args.begin(), args.end());
  const ProcessResult run = RunProgram("/usr/bin/timeout", words);
  return Outcome{run.exit_code, run.out, run.err};
}

TEST_P(PlantedTableFile, NoCommandWaitsOnAPipeAtItsName) {
  const std::string copy = scratch_ / "copy";
  fs::create_directory(copy);
  CopyDirFiles(db(), copy);
  fs::remove(file());
  ASSERT_EQ(0, ::mkfifo(file().c_str(), 0666));
  const std::string name = GetParam();
  const bool data_file = fs::path(name).extension() == ".dbf";

  const Outcome check = RunBounded({"check", db()});
  EXPECT_EQ(1, check.status) << check.err;
  EXPECT_NE(std::string::npos, check.out.find(name)) << check.out;
  const Outcome repair = RunBounded({"repair", db()});
  EXPECT_EQ(1, repair.status);
  EXPECT_NE(std::string::npos, repair.err.find(name + kRefused)) << repair.err;
  // dump and diff read the data files alone.
  const Outcome dump = RunBounded({"dump", db()});
  const Outcome diff = RunBounded({"diff", db(), copy});
  if (data_file) {
    EXPECT_TRUE(FailsWith(dump, 1, name + kRefused));
    EXPECT_TRUE(FailsWith(diff, 2, name + kRefused));
  } else {
    EXPECT_EQ(0, dump.status) << dump.err;
    EXPECT_EQ(0, diff.status) << diff.err;
  }
  EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(file()).type());
}

TEST(PlantedLookupFile, CheckDoesNotWaitOnAPipeAtItsName) {
  ScratchDir scratch;
  const std::string db = scratch / "db";
  Outcome run = RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"});
  ASSERT_EQ(0, run.status) << run.err;
  fs::remove(db + "/svclut.txt");
  ASSERT_EQ(0, ::mkfifo((db + "/svclut.txt").c_str(), 0666));
  const Outcome check = RunBounded({"check", db});
  EXPECT_EQ(0, check.status) << check.err;
  EXPECT_NE(std::string::npos, check.out.find(std::string("svclut.txt") + kRefused)) << check.out;
}

#endif

INSTANTIATE_TEST_SUITE_P(EveryTableFile, PlantedTableFile,
                         ::testing::ValuesIn(TableFileNames("0012")),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '.' || c == '_') c = 'x';
                           }
                           return name;
                         });

}  // namespace
}  // namespace orvanel_test
