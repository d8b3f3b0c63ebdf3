// The demo's whole road, and the package command on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"
#include "table_bytes.h"

namespace orvanel_test {
namespace {

TEST(Demo, ReceivesWhatWasSent) {
  ScratchDir scratch;
  Outcome run = RunOrvanel({"demo", scratch / "demo"});
  ASSERT_EQ(0, run.status) << run.err << run.out;
  EXPECT_EQ("", run.err);
  EXPECT_EQ("The received catalog is equal to the sent one.", LastLine(run.out));
  EXPECT_NE(std::string::npos, run.out.find("Sent catalog\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("Received catalog\n")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find("8 files extracted")) << run.out;
  for (const char* file :
       {"sender/Catalog/CTLG0012.exe", "sender/Catalog/svclut.txt", "broadcast/CTLG0012.exe",
        "receiver/CAT_0012.dbf", "receiver/SVC_0012.cdx"}) {
    EXPECT_TRUE(FileExists(scratch / "demo/" + file)) << file;
  }
}

// The temporary directory the demo picks for itself goes at the end, unless
// asked to keep it; a DIR given is the user's and stays.
class DemoInTemporaryDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(name, temp_.path());
  }
  void TearDown() override {
    for (const char* name : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(name, "");
  }
  ScratchDir temp_;
};

TEST_F(DemoInTemporaryDirectory, RemovesItAtTheEnd) {
  Outcome run = RunOrvanel({"demo"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(std::string::npos, run.out.find("kept in")) << run.out;
  EXPECT_EQ(std::vector<std::string>(), ListDir(temp_.path()));
}

TEST_F(DemoInTemporaryDirectory, KeepsItWhenAskedAndSaysWhere) {
  Outcome run = RunOrvanel({"demo", "--keep"});
  ASSERT_EQ(0, run.status) << run.err;
  std::vector<std::string> left = ListDir(temp_.path());
  ASSERT_EQ(1u, left.size());
  EXPECT_NE(std::string::npos, run.out.find("kept in ")) << run.out;
  EXPECT_NE(std::string::npos, run.out.find(left[0] + ".\n")) << run.out;
  EXPECT_EQ("The received catalog is equal to the sent one.", LastLine(run.out));
}

TEST(Demo, SaysWhereTheToolsCameFrom) {
  ScratchDir scratch;
  Outcome run = RunOrvanel({"demo", scratch / "demo"});
  ASSERT_EQ(0, run.status) << run.err;
  // Under Wine the program's own path is spelled as Wine spells it.
  std::string from = OnWindows() ? "copied from " : "copied from " + BinDir() + "\n";
  EXPECT_NE(std::string::npos, run.out.find(from)) << run.out;
  EXPECT_TRUE(FileExists(scratch / "demo/receiver/CAT_0012.dbf"));
}

TEST(Demo, RefusesAFileAsNotADirectory) {
  ScratchDir scratch;
  WriteFile(scratch / "file", "mine");
  EXPECT_TRUE(FailsWith(RunOrvanel({"demo", scratch / "file"}), 2, "file: not a directory"));
  EXPECT_EQ("mine", ReadFile(scratch / "file"));
}

TEST(Demo, RefusesADirectoryInUse) {
  ScratchDir scratch;
  WriteFile(scratch / "precious.txt", "mine");
  Outcome run = RunOrvanel({"demo", scratch.path()});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("is not empty")) << run.err;
  EXPECT_EQ((std::vector<std::string>{"precious.txt"}), ListDir(scratch.path()));
}

// A catalog root with a catalog of server 0x12 in db/ and, when asked, the
// two tools in bin/.
class CatalogRoot : public ::testing::Test {
 protected:
  void Lay(bool with_tools) {
    std::filesystem::create_directories(scratch_ / "root");
    Outcome run =
        RunOrvanel({"create", "--db", scratch_ / "root/db", ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
    if (with_tools) {
      std::filesystem::create_directories(scratch_ / "root/bin");
      for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
        std::filesystem::copy_file(BinDir() + "/" + tool, scratch_ / "root/bin/" + tool);
      }
    }
  }

  Outcome Package(const std::string& server, bool check = true) {
    std::vector<std::string> args = {"package",
                                     "--server",
                                     server,
                                     "--db",
                                     scratch_ / "root/db",
                                     "--catalog",
                                     scratch_ / "out",
                                     "--work",
                                     scratch_ / "root/work"};
    if (!check) args.push_back("--no-check");
    return RunOrvanel(args);
  }

  ScratchDir scratch_;
};

TEST_F(CatalogRoot, PackageLeavesTheProgramInCatalogAndTheCatalogPath) {
  Lay(true);
  Outcome run = Package("0x12");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ((std::vector<std::string>{"CTLG0012.exe", "svclut.txt"}),
            ListDir(scratch_ / "root/Catalog"));
  EXPECT_EQ((std::vector<std::string>{"CTLG0012.exe"}), ListDir(scratch_ / "out"));
  EXPECT_EQ(ReadFile(scratch_ / "root/Catalog/CTLG0012.exe"),
            ReadFile(scratch_ / "out/CTLG0012.exe"));
  EXPECT_FALSE(FileExists(scratch_ / "root/work"));
}

TEST_F(CatalogRoot, PackageWithABinMissingAToolSaysWhatIsMissing) {
  Lay(false);
  std::filesystem::create_directories(scratch_ / "root/bin");
  Outcome run = Package("18");
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("pkzip.exe is missing")) << run.err;
}

// A root without bin/ gets the tools the command ships with, as the demo
// takes them, and the operator is told where they came from.
TEST_F(CatalogRoot, PackageWithoutBinMakesItFromTheShippedTools) {
  Lay(false);
  Outcome run = Package("18");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos, run.err.find(" with pkzip.exe and zip2exe.exe from ")) << run.err;
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    EXPECT_EQ(ReadFile(BinDir() + "/" + tool), ReadFile(scratch_ / "root/bin/" + tool));
  }
  EXPECT_TRUE(FileExists(scratch_ / "out/CTLG0012.exe"));
}

// Another server's catalog is named as dump names it, before the library
// is asked; a table the library cannot copy gives the library's message.
TEST_F(CatalogRoot, PackageOfAnotherServerIsRefusedAsDumpRefusesIt) {
  Lay(true);
  EXPECT_TRUE(FailsWith(Package("0x99", false), 1,
                        "no catalog of server 0x0099 here (only that of server 0x0012)"));
}

TEST_F(CatalogRoot, PackageOfATableMissingGivesTheLibrarysMessage) {
  Lay(true);
  std::filesystem::remove(scratch_ / "root/db/SVC_0012.cdx");
  Outcome run = Package("0x12", false);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("packaging failed: Unable to copy file from: "))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("SVC_0012.cdx")) << run.err;
  // The library's text stays; the command adds the code's words.
  EXPECT_NE(std::string::npos, run.err.find("(NT #2: No such file or directory)")) << run.err;
  // The library's message spans lines; the command's error is one.
  EXPECT_EQ(1, std::count(run.err.begin(), run.err.end(), '\n')) << run.err;
}

// The garbage table once packaged with exit 0: now refused, with the
// errors check finds, and nothing is made; --no-check packages it anyway.
TEST_F(CatalogRoot, PackageRefusesADamagedCatalogUnlessTold) {
  Lay(true);
  WriteFile(scratch_ / "root/db/SVC_0012.dbf", "this is not a table");
  Outcome run = Package("0x12");
  EXPECT_TRUE(FailsWith(run, 1, "the catalog has errors and is not packaged"));
  EXPECT_NE(std::string::npos,
            run.err.find("\n  error: SVC_0012: the data file SVC_0012.dbf: not a sound data file"))
      << run.err;
  EXPECT_FALSE(FileExists(scratch_ / "root/Catalog/CTLG0012.exe"));
  EXPECT_FALSE(FileExists(scratch_ / "out/CTLG0012.exe"));
  EXPECT_TRUE(FailsWith(Package("0x99"), 1, "no catalog of server 0x0099 here"));

  Outcome anyway = Package("0x12", false);
  EXPECT_EQ(0, anyway.status) << anyway.err;
  EXPECT_TRUE(FileExists(scratch_ / "out/CTLG0012.exe"));
}

// What package quotes of svclut.txt or a table is shown as check shows
// it, the tables' code page read as such: "München", never "M\xfcnchen".
TEST_F(CatalogRoot, PackageQuotesTheTablesTextsAsCheckDoes) {
  Lay(true);
  WriteFile(scratch_ / "root/db/svclut.txt",
            ReadFile(scratch_ / "root/db/svclut.txt") + "M\xfcnchen\t\t\t7\t\t\t1179655\r\n");
  Outcome run = Package("0x12");
  EXPECT_TRUE(FailsWith(run, 1, "the catalog has errors and is not packaged"));
  EXPECT_NE(std::string::npos, run.err.find("[value: \"M\u00fcnchen\\x09")) << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("\\xfc")) << run.err;
  Outcome check = RunOrvanel({"check", scratch_ / "root/db"});
  EXPECT_NE(std::string::npos, check.out.find("[value: \"M\u00fcnchen\\x09")) << check.out;
}

// Packaging empties its working directory, so one that holds anything is
// refused and left as it was; what a killed run left is told apart.
TEST_F(CatalogRoot, PackageRefusesAWorkingDirectoryThatHoldsFiles) {
  struct Case {
    std::vector<std::string> files;
    std::string named;
    bool leftovers;
  };
  const Case cases[] = {
      {{"notes.txt"}, "notes.txt", false},
      {{"CAT_0012.dbf", "CAT_0012.cdx", "CTLG0012.zip"}, "CAT_0012.cdx, CAT_0012.dbf", true},
      {{"CAT_0012.dbf", "notes.txt"}, "notes.txt", false},
  };
  Lay(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::filesystem::remove_all(scratch_ / "root/work");
    std::filesystem::create_directories(scratch_ / "root/work");
    for (const std::string& file : c.files) WriteFile(scratch_ / "root/work/" + file, file);
    Outcome run = Package("0x12");
    EXPECT_TRUE(FailsWith(run, 1, "is not empty (it holds "));
    EXPECT_NE(std::string::npos, run.err.find(c.named)) << run.err;
    EXPECT_EQ(c.leftovers, run.err.find("a killed packaging run") != std::string::npos) << run.err;
    EXPECT_EQ(Sorted(c.files), ListDir(scratch_ / "root/work"));
    for (const std::string& file : c.files) {
      EXPECT_EQ(file, ReadFile(scratch_ / "root/work/" + file));
    }
    EXPECT_FALSE(FileExists(scratch_ / "out/CTLG0012.exe"));
  }
}

// Without --work a fresh scratch directory is made and removed.
TEST_F(CatalogRoot, PackageWithoutWorkLeavesNoScratchBehind) {
  Lay(true);
  std::filesystem::create_directories(scratch_ / "tmp");
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(name, scratch_ / "tmp");
  Outcome run = RunOrvanel(
      {"package", "--server", "0x12", "--db", scratch_ / "root/db", "--catalog", scratch_ / "out"});
  for (const char* name : {"TMPDIR", "TMP", "TEMP"}) SetEnvironment(name, "");
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_TRUE(FileExists(scratch_ / "out/CTLG0012.exe"));
  EXPECT_EQ(std::vector<std::string>(), ListDir(scratch_ / "tmp"));
}

// The library would say only "NT #2" late in the run; the command names
// the file before it starts and makes nothing.
TEST_F(CatalogRoot, PackageNamesAMissingLookupFileBeforeItStarts) {
  Lay(false);
  std::filesystem::remove(scratch_ / "root/db/svclut.txt");
  Outcome run = Package("0x12");
  EXPECT_TRUE(FailsWith(run, 1, "svclut.txt: No such file or directory"));
  EXPECT_FALSE(FileExists(scratch_ / "root/bin"));
  EXPECT_FALSE(FileExists(scratch_ / "root/Catalog"));
  EXPECT_FALSE(FileExists(scratch_ / "out"));
}

TEST_F(CatalogRoot, PackageSaysTheWarningsAndGoesOn) {
  Lay(true);
  AppendUncommittedRow(scratch_ / "root/db/CAT_0012.dbf");
  Outcome run = Package("0x12");
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(
      "orvanel package: warning: CAT_0012: the data file CAT_0012.dbf: 300 bytes past the header's "
      "count (an unfinished commit)\n",
      run.err);
  EXPECT_TRUE(FileExists(scratch_ / "out/CTLG0012.exe"));
}

}  // namespace
}  // namespace orvanel_test
