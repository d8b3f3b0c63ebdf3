// The three programs run as child processes, the way the packaging code
// runs pkzip.exe and zip2exe.exe and a receiver runs the package program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"
#include "test_zip_helper.h"
#include "tool_paths.h"

namespace fs = std::filesystem;

namespace orvanel_test {
namespace {

const char* const kTables[] = {"BRDC01a2.cdx", "BRDC01a2.dbf", "CAT_01a2.cdx", "CAT_01a2.dbf",
                               "DPAT01a2.cdx", "DPAT01a2.dbf", "SVC_01a2.cdx", "SVC_01a2.dbf"};

std::string Fixture(const std::string& name) { return FixturesDir() + "/xbase/n500/" + name; }

std::vector<std::string> TableNames() {
  return std::vector<std::string>(std::begin(kTables), std::end(kTables));
}

// Makes dir/CTLG01a2.exe from the fixture tables with the real tools.
void MakePackage(const ScratchDir& dir) {
  CopyDirFiles(FixturesDir() + "/xbase/n500", dir.path());
  ProcessResult r = RunProgram(PkzipPath(), {"-u", "CTLG01a2.zip", "*.*"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  r = RunProgram(Zip2exePath(), {"CTLG01a2"}, dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

// Comparing the whole listing first makes an extra file fail the test as much as a missing one;
// the contents are compared after that.
void ExpectTables(const std::string& dir) {
  EXPECT_EQ(ListDir(dir), TableNames());
  for (const char* name : kTables) {
    EXPECT_EQ(ReadFile(dir + "/" + name), ReadFile(Fixture(name))) << name;
  }
}

TEST(ToolsProcessTest, PackageExtractsInItsCurrentDirectory) {
  ScratchDir work;
  ASSERT_NO_FATAL_FAILURE(MakePackage(work));
  std::vector<std::string> expected = TableNames();
  expected.push_back("CTLG01a2.exe");
  expected.push_back("CTLG01a2.zip");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListDir(work.path()), expected);

  ScratchDir receiver;
  const ProcessResult r = RunProgram(work / "CTLG01a2.exe", {}, receiver.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  ExpectTables(receiver.path());
}

TEST(ToolsProcessTest, PackageExtractsIntoDirectoryArgument) {
  ScratchDir work;
  ASSERT_NO_FATAL_FAILURE(MakePackage(work));
  ScratchDir receiver;
  // Relative to the current directory, and made with its parent.
  ProcessResult r = RunProgram(work / "CTLG01a2.exe", {"out/nested"}, receiver.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ListDir(receiver.path()), std::vector<std::string>{"out"});
  ExpectTables(receiver / "out/nested");
  // Absolute, and over files already there.
  r = RunProgram(work / "CTLG01a2.exe", {receiver / "out/nested"}, work.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ExpectTables(receiver / "out/nested");
}

TEST(ToolsProcessTest, PkzipUpdateReplacesChangedFile) {
  ScratchDir work;
  ASSERT_NO_FATAL_FAILURE(MakePackage(work));
  WriteFile(work / "CAT_01a2.dbf", "changed");
  ProcessResult r = RunProgram(PkzipPath(), {"-u", "CTLG01a2.zip", "*.dbf"}, work.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = RunProgram(Zip2exePath(), {"CTLG01a2"}, work.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  ScratchDir receiver;
  r = RunProgram(work / "CTLG01a2.exe", {}, receiver.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ListDir(receiver.path()), TableNames());
  EXPECT_EQ(ReadFile(receiver / "CAT_01a2.dbf"), "changed");
  EXPECT_EQ(ReadFile(receiver / "SVC_01a2.cdx"), ReadFile(Fixture("SVC_01a2.cdx")));
}

// One command line that must fail, with the status and a part of the error text it must give. The
// program is held as a function, not as a path, so that BinDir() is called when the test runs and
// not while the table of cases is being set up.
struct CommandCase {
  const char* what;
  std::string (*program)();
  std::vector<std::string> args;
  int exit_code;
  const char* message;
};

// GoogleTest finds this by its name and argument type and prints the case's description instead of
// its raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

class ToolsCommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(ToolsCommandLineTest, FailsWithMessageAndStatus) {
  const CommandCase& c = GetParam();
  ScratchDir dir;
  // Gives the directory one file that *.dbf does not match, for the case with nothing to do, and
  // makes the listing below show whether a failed command left anything behind.
  WriteFile(dir / "x.txt", "x");
  const ProcessResult r = RunProgram(c.program(), c.args, dir.path());
  EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"x.txt"}) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolsCommandLineTest,
    ::testing::Values(
        CommandCase{"pkzip without arguments", PkzipPath, {}, 2, "usage"},
        CommandCase{"pkzip without pattern", PkzipPath, {"-u", "a.zip"}, 2, "usage"},
        CommandCase{"pkzip unknown option", PkzipPath, {"-x", "a.zip", "*.*"}, 2, "usage"},
        CommandCase{
            "pkzip nothing matches", PkzipPath, {"-u", "a.zip", "*.dbf"}, 1, "nothing to do"},
        CommandCase{"zip2exe without arguments", Zip2exePath, {}, 2, "usage"},
        CommandCase{"zip2exe two arguments", Zip2exePath, {"a", "b"}, 2, "usage"},
        CommandCase{"zip2exe missing archive", Zip2exePath, {"none"}, 1, "none.zip"},
        CommandCase{"extractor without archive", ExtractorPath, {}, 1, "not a ZIP archive"},
        CommandCase{"extractor two arguments", ExtractorPath, {"a", "b"}, 2, "usage"},
        // Words that look like options are never taken for the target.
        CommandCase{
            "extractor --version", ExtractorPath, {"--version"}, 2, "unknown option --version"},
        CommandCase{"extractor -x", ExtractorPath, {"-x"}, 2, "usage"},
        CommandCase{"extractor --help and more", ExtractorPath, {"--help", "dir"}, 2, "usage"}));

TEST(ToolsProcessTest, ExtractorAnswersHelp) {
  // Help that was asked for is a success: it goes to standard output with status 0, while the
  // failing cases above look for their usage text in standard error.
  for (const char* word : {"--help", "-h"}) {
    ScratchDir dir;
    const ProcessResult r = RunProgram(ExtractorPath(), {word}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << word;
    EXPECT_NE(r.out.find("usage: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" [DIR]"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(ListDir(dir.path()).empty());
  }
}

// Writes dir/name.exe: the real extractor followed by archive bytes as they
// are (offsets not moved, which the extractor accepts as well), so that
// damaged archives reach it unfiltered.
std::string HostileProgram(const ScratchDir& dir, const std::string& archive) {
  // The recorded offsets still count from the start of the archive, so each is too small by the
  // size of the extractor.
  const std::string path = dir / "hostile.exe";
  WriteFile(path, ReadFile(ExtractorPath()) + archive);
  // Adds the owner's bits to those the file already has, since POSIX systems do not start a file
  // without execute permission.
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
  return path;
}

// Runs the program with DIR = outer/target and checks that it failed with a
// message and that nothing appeared in outer or target; then again with
// the target missing, which a refusal must not make.
void ExpectRefused(const std::string& program, const std::string& expected) {
  // The target lies one level down so that an entry named ../x would land in outer, where the
  // listing below would show it.
  ScratchDir outer;
  fs::create_directory(outer / "target");
  const ProcessResult r = RunProgram(program, {"target"}, outer.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  EXPECT_EQ(ListDir(outer.path()), std::vector<std::string>{"target"});
  EXPECT_TRUE(ListDir(outer / "target").empty());
  ScratchDir empty;
  // Here the parent a is missing too, and the empty listing shows that not even that was made.
  EXPECT_EQ(RunProgram(program, {"a/target"}, empty.path()).exit_code, 1);
  EXPECT_TRUE(ListDir(empty.path()).empty());
}

// Makes dir/name.exe with zip2exe from the archive of `entries`.
std::string MadeProgram(const ScratchDir& dir, const std::string& name,
                        const std::vector<TestEntry>& entries) {
  WriteFile(dir / (name + ".zip"), BuildTestZip(entries).bytes);
  const ProcessResult r = RunProgram(Zip2exePath(), {name}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << r.err;
  return dir / (name + ".exe");
}

// The package program writes through no link planted at a table's name
// and makes no file there.
TEST(ToolsProcessTest, PackageFollowsNoPlantedLink) {
  ScratchDir dir;
  const std::string program = MadeProgram(dir, "h", CatalogEntries());
  ScratchDir outer;
  fs::create_directories(outer / "target");
  fs::create_directories(outer / "elsewhere");
  WriteFile(outer / "elsewhere/victim", "the victim's bytes");
  std::error_code error;
  fs::create_symlink(outer / "elsewhere/victim", outer / "target/SVC_0012.dbf", error);
  if (error) GTEST_SKIP() << "no links here";
  const ProcessResult r = RunProgram(program, {"target"}, outer.path());
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("SVC_0012.dbf: it cannot be opened for writing: it is a link"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(outer / "elsewhere/victim"), "the victim's bytes");
  EXPECT_EQ(ListDir(outer / "target"), std::vector<std::string>{"SVC_0012.dbf"});
}

// The program reads the archive from the file it runs from, not from a
// file that took its name: here it runs from a file already removed, and
// a package planted under the name the system gives for such a file
// ("NAME (deleted)") is not what it extracts.
TEST(ToolsProcessTest, PackageReadsTheFileItRunsFromNotItsName) {
  if (OnWindows()) GTEST_SKIP() << "runs a program from an open descriptor, as Linux can";
  ScratchDir dir;
  MadeProgram(dir, "real", CatalogWith("CAT_0012.dbf", "the verified catalog"));
  MadeProgram(dir, "planted", CatalogWith("CAT_0012.dbf", "a planted catalog"));
  fs::permissions(dir / "real.exe", fs::perms::owner_all, fs::perm_options::add);
  const ProcessResult r =
      RunProgram("/bin/sh",
                 {"-c",
                  "exec 3<real.exe && rm real.exe && cp planted.exe 'real.exe (deleted)' && "
                  "exec /proc/self/fd/3 target"},
                 dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(dir / "target/CAT_0012.dbf"), "the verified catalog");
}

TEST(ToolsProcessTest, PackageRefusesEscapingNames) {
  const std::string probe = "orvanel-sfx-escape-probe";
  for (const std::string& name :
       {"../" + probe, "/tmp/" + probe, "C:\\" + probe, "a/../../" + probe, "..\\" + probe}) {
    ScratchDir dir;
    WriteFile(dir / "h.zip", BuildTestZip({{"fine.txt", "fine"}, {name, "escaped"}}).bytes);
    // zip2exe does not judge names: it must pass them to the extractor.
    const ProcessResult r = RunProgram(Zip2exePath(), {"h"}, dir.path());
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ExpectRefused(dir / "h.exe", "refusing entry \"" + name + "\"");
    EXPECT_FALSE(FileExists("/tmp/" + probe));
    EXPECT_FALSE(FileExists(dir / probe));
  }
}

TEST(ToolsProcessTest, PackageRefusesTruncatedArchives) {
  const TestZip zip =
      BuildTestZip({{"a.dbf", std::string(4000, 'a')}, {"b.bin", NoiseBytes(500, 4), false}});
  for (size_t keep :
       {size_t{0}, size_t{1}, size_t{30}, zip.bytes.size() / 2, zip.directory, zip.directory + 10,
        zip.end_record, zip.end_record + 10, zip.bytes.size() - 1}) {
    ScratchDir dir;
    ExpectRefused(HostileProgram(dir, zip.bytes.substr(0, keep)), "hostile.exe: ");
  }
}

TEST(ToolsProcessTest, PackageRefusesLyingSizesAndBadCrc) {
  TestZip lying = BuildTestZip(CatalogWith("CAT_0012.dbf", std::string(4000, 'a')));
  lying.Set32(lying.entries[0].central_header + 24, 3999);
  TestZip bad_crc = BuildTestZip(CatalogWith("CAT_0012.dbf", std::string(4000, 'a')));
  bad_crc.Set32(bad_crc.entries[0].central_header + 16, 12345);
  for (const auto& c : {std::make_pair(lying, "more data than its declared"),
                        std::make_pair(bad_crc, "fails its CRC check")}) {
    ScratchDir dir;
    ExpectRefused(HostileProgram(dir, c.first.bytes), c.second);
  }
}

}  // namespace
}  // namespace orvanel_test
