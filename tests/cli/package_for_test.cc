// package --for: a Linux sender makes package programs for receivers that
// run Windows, and back; the catalog root's bin/zip2exe.exe is the one for
// the system asked for, and a receiver of either system gets the tables
// exactly as they were sent.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

const char kProgram[] = "CTLG0012.exe";
const std::vector<std::string> kTables = {"CAT_0012.dbf", "CAT_0012.cdx", "SVC_0012.dbf",
                                          "SVC_0012.cdx", "BRDC0012.dbf", "BRDC0012.cdx",
                                          "DPAT0012.dbf", "DPAT0012.cdx"};

// The zip2exe.exe of the build that makes Windows programs, beside the
// tools' directory as it is installed.
std::string WindowsZip2exe() { return BinDir() + "/../bin-windows/zip2exe.exe"; }

// A catalog root holding the sample catalog, and nothing in bin/ yet.
class PackageFor : public ::testing::Test {
 protected:
  void SetUp() override {
    if (OnWindows()) GTEST_SKIP() << "the Windows build makes Windows programs only";
    if (!FileExists(WindowsZip2exe())) {
      GTEST_SKIP() << "built without the MinGW-w64 toolchain (ORVANEL_WINDOWS_PACKAGES=OFF)";
    }
    fs::create_directories(s_ / "root");
    const Outcome run =
        RunOrvanel({"create", "--db", s_ / "root/db", ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
  }

  Outcome Package(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"package",      "--server",  "0x12",    "--db",
                                     s_ / "root/db", "--catalog", s_ / "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunOrvanel(args);
  }

  // The tables of `dir`, each as the sender has it: a failure for each one
  // missing or different.
  void ExpectTablesAsSent(const std::string& dir) {
    for (const std::string& table : kTables) {
      EXPECT_TRUE(ReadFile(dir + "/" + table) == ReadFile(s_ / "root/db/" + table))
          << table << " in " << dir;
    }
  }

  ScratchDir s_;
};

TEST_F(PackageFor, WindowsProgramFromLinuxExtractsUnderWineAsSent) {
  ASSERT_EQ(0, RunOrvanel({"keygen", s_ / "op"}).status);
  const Outcome run = Package({"--for", "windows", "--sign", s_ / "op.key"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("then the zip2exe.exe that makes Windows programs from"))
      << run.err;
  const std::string program = s_ / ("out/" + std::string(kProgram));
  EXPECT_EQ("MZ", ReadFile(program).substr(0, 2));

  // A receiver on Windows: the program alone, run into a fresh directory.
  fs::create_directories(s_ / "receiver");
  fs::copy_file(program, s_ / ("receiver/" + std::string(kProgram)));
  const std::string wine = FixturesDir() + "/../../cmake/wine-run";
  const ProcessResult ran = RunProgram("/bin/sh", {wine, kProgram, "catalog"}, s_ / "receiver");
  ASSERT_EQ(0, ran.exit_code) << ran.out << ran.err;
  ExpectTablesAsSent(s_ / "receiver/catalog");
  EXPECT_EQ(kTables.size(), ListDir(s_ / "receiver/catalog").size());

  // And the sender's own checks and extraction take it as they take a
  // Linux program.
  const Outcome verified = RunOrvanel({"verify", "--key", s_ / "op.pub", program});
  EXPECT_EQ(0, verified.status) << verified.err;
  const Outcome unpacked = RunOrvanel({"unpack", "--key", s_ / "op.pub", program, s_ / "unpacked"});
  ASSERT_EQ(0, unpacked.status) << unpacked.err;
  ExpectTablesAsSent(s_ / "unpacked");
}

// What a bin/zip2exe.exe makes decides whether --for replaces it, and
// every replacement is said; without --for bin/ stays as it is.
TEST_F(PackageFor, ReplacesOnlyAZip2exeForAnotherSystemAndSaysSo) {
  const std::string bin = s_ / "root/bin";
  const std::string zip2exe = bin + "/zip2exe.exe";
  const std::string native = ReadFile(BinDir() + "/zip2exe.exe");
  const std::string windows = ReadFile(WindowsZip2exe());
  fs::create_directories(bin);
  fs::copy_file(BinDir() + "/pkzip.exe", bin + "/pkzip.exe");
  WriteFile(zip2exe, native);
  fs::permissions(zip2exe, fs::perms::owner_all);

  struct Step {
    std::vector<std::string> args;
    std::string said;  // "" for nothing said
    const std::string* now;
    const char* first_bytes;
  };
  const std::vector<Step> steps = {
      {{"--for", "windows"},
       "zip2exe.exe made Linux programs: now the one that makes Windows "
       "programs, from",
       &windows,
       "MZ"},
      {{"--for", "WINDOWS"}, "", &windows, "MZ"},
      {{}, "", &windows, "MZ"},
      {{"--for", "linux"},
       "zip2exe.exe made Windows programs: now the one that makes Linux "
       "programs, from",
       &native,
       "\x7f"
       "ELF"},
      {{"--for", "linux"},
       "",
       &native,
       "\x7f"
       "ELF"},
  };
  for (const Step& step : steps) {
    const Outcome run = Package(step.args);
    const std::string what = step.args.empty() ? "no --for" : step.args[1];
    ASSERT_EQ(0, run.status) << what << ": " << run.err;
    if (step.said.empty()) {
      EXPECT_EQ("", run.err) << what;
    } else {
      EXPECT_NE(std::string::npos, run.err.find(step.said)) << what << ": " << run.err;
    }
    EXPECT_TRUE(ReadFile(zip2exe) == *step.now) << what;
    const std::string header(step.first_bytes);
    EXPECT_EQ(header, ReadFile(s_ / "out/CTLG0012.exe").substr(0, header.size())) << what;
  }

  // One whose kind cannot be told, and a link planted at its name, are
  // replaced, the link's target left as it was.
  WriteFile(zip2exe, "#!/bin/sh\n");
  Outcome run = Package({"--for", "windows"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("makes programs for a system not told")) << run.err;
  fs::remove(zip2exe);
  WriteFile(s_ / "elsewhere", "not to be written");
  fs::create_symlink(s_ / "elsewhere", zip2exe);
  run = Package({"--for", "linux"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("not to be written", ReadFile(s_ / "elsewhere"));
  EXPECT_FALSE(fs::is_symlink(zip2exe));
  EXPECT_TRUE(ReadFile(zip2exe) == native);
  fs::remove(zip2exe);
  run = Package({"--for", "windows"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("had no zip2exe.exe: now the one that makes Windows"))
      << run.err;
  EXPECT_EQ((std::vector<std::string>{"pkzip.exe", "zip2exe.exe"}), ListDir(bin));

  EXPECT_TRUE(FailsWith(Package({"--for", "mac"}), 2, "--for takes windows or linux, not 'mac'"));
}

// The Windows build has no Linux extractor to make Linux programs with: it
// says so and changes nothing.
TEST(PackageForOnWindows, LinuxProgramsAreRefusedNamingWhy) {
  if (!OnWindows()) GTEST_SKIP() << "a Linux build makes programs for both systems";
  ScratchDir s;
  fs::create_directories(s / "root");
  ASSERT_EQ(0,
            RunOrvanel({"create", "--db", s / "root/db", ExamplesDir() + "/catalog.json"}).status);
  EXPECT_TRUE(FailsWith(RunOrvanel({"package", "--for", "linux", "--server", "0x12", "--db",
                                    s / "root/db", "--catalog", s / "out"}),
                        1, "this orvanel makes Windows package programs only"));
  EXPECT_FALSE(FileExists(s / "root/bin"));
  EXPECT_FALSE(FileExists(s / "out"));
}

}  // namespace
}  // namespace orvanel_test
