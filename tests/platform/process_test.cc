// The process seam: a program is run with its arguments as they stand, in
// this process's current directory and environment, waited for, and a
// program that cannot be run is told apart from one that ran and failed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "orvanel/program_start.h"
#include "platform/env.h"
#include "platform/system_error.h"
#include "support/test_support.h"

namespace {

using orvanel_test::BinDir;
using orvanel_test::FileExists;
using orvanel_test::InDirectory;
using orvanel_test::OnWindows;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::SetEnvironment;
using orvanel_test::WriteFile;

namespace fs = std::filesystem;

// The platform's own seam, which these tests exercise.
orvanel::Env* const platform = orvanel::Env::Default();

std::string ChildProgram() {
  return BinDir() + (OnWindows() ? "/orvanel_fake_tool.exe" : "/orvanel_fake_tool");
}

TEST(RunProgram, WaitsForTheEndAndGivesTheExitStatus) {
  ScratchDir dir;
  std::string marker = dir / "marker";
  int status = -1;
  ASSERT_EQ(0u, platform
                    ->RunProgram(ChildProgram(),
                                 {"--child", "--sleep-ms", "300", "--write", marker, "--exit", "7"},
                                 &status)
                    .code());
  // The child writes only after its pause: seeing the file proves the wait.
  EXPECT_TRUE(FileExists(marker));
  EXPECT_EQ(7, status);
  EXPECT_EQ(0u, platform->RunProgram(ChildProgram(), {"--child"}, nullptr).code());
}

TEST(RunProgram, PassesArgumentsAsTheyStandInTheCurrentDirectory) {
  ScratchDir dir;
  fs::create_directory(dir / "work");
  WriteFile(dir / "work/CAT_0012.dbf", "x");
  std::string log = dir / "log.txt";
  SetEnvironment("ORVANEL_FAKE_TOOL_LOG", log);  // reaches the child through the environment
  unsigned long code = 0;
  {
    InDirectory in_dir(dir / "work");
    // "*.*" would be expanded by a shell; it must arrive as it is.
    code = platform->RunProgram(ChildProgram(), {"-u", "CTLG0012.zip", "*.*"}, nullptr).code();
  }
  SetEnvironment("ORVANEL_FAKE_TOOL_LOG", "");
  ASSERT_EQ(0u, code);
  std::string name = OnWindows() ? "orvanel_fake_tool.exe" : "orvanel_fake_tool";
  std::string work = fs::path(dir / "work").generic_string();
  EXPECT_EQ(name + "|" + work + "|CAT_0012.dbf|-u|CTLG0012.zip|*.*\n", ReadFile(log));
}

TEST(RunProgram, AProgramThatCannotBeRunIsNotStarted) {
  ScratchDir dir;
  // Neither a program nor a script: no loader accepts it.
  WriteFile(dir / "garbage.exe", std::string(4096, '\x7f'));
  fs::permissions(dir / "garbage.exe", fs::perms(0755));
  WriteFile(dir / "plain.exe", "not executable");
  fs::permissions(dir / "plain.exe", fs::perms(0644));
  fs::create_directory(dir / "folder.exe");
  struct Case {
    const char* what;
    std::string path;
    unsigned long code;  // 0: any failure
    bool posix_only;
  } cases[] = {
      {"missing", dir / "absent.exe", 2, false},
      {"missing directory", dir / "absent/pkzip.exe", 2, false},
      {"a directory", dir / "folder.exe", 0, false},
      {"not a program", dir / "garbage.exe", 0, false},
      {"not executable", dir / "plain.exe", 5, true},
  };
  for (const Case& c : cases) {
    if (c.posix_only && OnWindows()) continue;
    SCOPED_TRACE(c.what);
    int status = 12345;
    unsigned long code =
        platform->RunProgram(c.path, {"-u", "CTLG0012.zip", "*.*"}, &status).code();
    if (c.code != 0) {
      EXPECT_EQ(c.code, code);
    } else {
      EXPECT_NE(0u, code);
    }
    EXPECT_EQ(12345, status);
  }
}

// A start cut short before any of the program ran (as Wine's now and then
// is) is made again, a few times at most; a start that worked and any other
// failure are not repeated.
TEST(StartProgram, AStartCutShortIsMadeAgainAFewTimesAtMost) {
  const unsigned long cut = orvanel::system_error::kInternalError;
  const unsigned long missing = orvanel::system_error::kFileNotFound;
  const int attempts = orvanel_maintenance::kProgramStartAttempts;
  ASSERT_GT(attempts, 1);
  // All but the last attempt cut short, then `last`.
  auto cut_then = [&](unsigned long last) {
    std::vector<unsigned long> codes(static_cast<size_t>(attempts - 1), cut);
    codes.push_back(last);
    return codes;
  };
  struct Case {
    const char* what;
    std::vector<unsigned long> codes;  // what each start gives, in turn
    unsigned long result;
    int starts;
  } cases[] = {
      {"started at once", {0, cut}, 0, 1},
      {"cut short once", {cut, 0}, 0, 2},
      {"started at the last attempt", cut_then(0), 0, attempts},
      {"cut short every time", cut_then(cut), cut, attempts},
      {"missing", {missing, 0}, missing, 1},
      {"cut short, then missing", {cut, missing, 0}, missing, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned long> codes = c.codes;
    codes.push_back(0);  // a start past the bound would be told by its count
    int starts = 0;
    unsigned long result = orvanel_maintenance::StartProgram([&]() { return codes[starts++]; });
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.starts, starts);
  }
}

}  // namespace
