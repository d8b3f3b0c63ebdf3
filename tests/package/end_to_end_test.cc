// Packaging with the real tools of the build: the program that comes out
// holds exactly the eight table files, independent readers accept it, and
// run as a receiver would it gives the same bytes back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog_root_helper.h"
#include "orvanel/CXCatalog.h"
#include "platform/env.h"
#include "support/child_process.h"
#include "support/test_support.h"

namespace {

using orvanel_test::CatalogRoot;
using orvanel_test::CopyDirFiles;
using orvanel_test::Disk;
using orvanel_test::FileExists;
using orvanel_test::FixturesDir;
using orvanel_test::InDirectory;
using orvanel_test::Lines;
using orvanel_test::ListDir;
using orvanel_test::LittleEndian;
using orvanel_test::ReadFile;
using orvanel_test::RunShellCommand;
using orvanel_test::Sorted;
using orvanel_test::TableFileNames;
using orvanel_test::WriteFile;

namespace fs = std::filesystem;

// The entry names of a ZIP archive, read from its central directory the
// plain way (end record found from the back), sorted. Empty when it is not
// an archive this simple reader understands.
std::vector<std::string> ZipNames(const std::string& bytes) {
  std::vector<std::string> names;
  if (bytes.size() < 22) return names;
  size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > bytes.size()) return names;
  uint32_t count = LittleEndian(bytes, end + 10, 2);
  uint32_t size = LittleEndian(bytes, end + 12, 4);
  if (size > end) return names;
  size_t at = end - size;  // where the central directory really is
  for (uint32_t i = 0; i < count; ++i) {
    if (at + 46 > end || bytes.compare(at, 4, std::string("PK\x01\x02", 4)) != 0) return {};
    uint32_t name_length = LittleEndian(bytes, at + 28, 2);
    uint32_t extra = LittleEndian(bytes, at + 30, 2);
    uint32_t comment = LittleEndian(bytes, at + 32, 2);
    names.push_back(bytes.substr(at + 46, name_length));
    at += 46 + name_length + extra + comment;
  }
  std::sort(names.begin(), names.end());
  return names;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!root_.InstallRealTools()) GTEST_SKIP() << "the packaging tools are not built";
    // Tables of server 0012 written by an independent engine.
    CopyDirFiles(FixturesDir() + "/xbase/n10", Disk(root_.db()));
    WriteFile(Disk(root_.db() + "\\svclut.txt"), "12,3,1\r\n");
    root_.Configure(&catalog_);
  }

  // The program, checked against the tables it was made from.
  void ExpectProgramHoldsTheTables(const std::string& program) {
    std::vector<std::string> tables = Sorted(TableFileNames("0012"));
    EXPECT_EQ(tables, ZipNames(ReadFile(Disk(program))));
#ifndef _WIN32
    std::string output;
    std::string quoted = "'" + Disk(program) + "'";
    EXPECT_EQ(0, RunShellCommand("unzip -tq " + quoted, &output)) << output;
    ASSERT_EQ(0, RunShellCommand("unzip -Z1 " + quoted, &output)) << output;
    EXPECT_EQ(tables, Sorted(Lines(output)));
    EXPECT_EQ(0, RunShellCommand("/usr/bin/python3 -m zipfile -t " + quoted, &output)) << output;
    ASSERT_EQ(0, RunShellCommand("/usr/bin/python3 -m zipfile -l " + quoted, &output)) << output;
    // A header line, then one line per entry that starts with its name.
    std::vector<std::string> names;
    for (const std::string& line : Lines(output)) names.push_back(line.substr(0, line.find(' ')));
    ASSERT_FALSE(names.empty());
    names.erase(names.begin());
    EXPECT_EQ(tables, Sorted(names)) << output;
#endif
  }

  // Runs the program in an empty directory, as a receiver would.
  void ExpectProgramExtractsTheTables(const std::string& program) {
    std::string receive = root_.root() + "\\receive";
    fs::create_directory(Disk(receive));
    int status = -1;
    unsigned long code = 0;
    {
      InDirectory in_dir(Disk(receive));
      code = orvanel::Env::Default()->RunProgram(program, {}, &status).code();
    }
    ASSERT_EQ(0u, code);
    EXPECT_EQ(0, status);
    std::vector<std::string> tables = Sorted(TableFileNames("0012"));
    EXPECT_EQ(tables, ListDir(Disk(receive)));
    for (const std::string& name : tables) {
      EXPECT_EQ(ReadFile(Disk(root_.db() + "\\" + name)), ReadFile(Disk(receive + "\\" + name)))
          << name;
    }
  }

  CatalogRoot root_;
  CXCatalog catalog_;
};

TEST_F(EndToEnd, TheProgramHoldsExactlyTheEightTableFiles) {
  // Left over from an earlier run: none of it may reach the archive.
  fs::create_directory(Disk(root_.work()));
  WriteFile(Disk(root_.work() + "\\stray.txt"), "left over");
  WriteFile(Disk(root_.work() + "\\CTLG0012.zip"), "not an archive");
  char message[256];

  ASSERT_EQ(CXCatalog::CCE_NO_ERROR, catalog_.CompressCatalog(message, sizeof message)) << message;

  std::string program = root_.outputs() + "\\CTLG0012.exe";
  EXPECT_EQ(ReadFile(Disk(program)), ReadFile(Disk(root_.out() + "\\CTLG0012.exe")));
  EXPECT_EQ("12,3,1\r\n", ReadFile(Disk(root_.outputs() + "\\svclut.txt")));
  EXPECT_EQ((std::vector<std::string>{"CTLG0012.exe", "svclut.txt"}),
            ListDir(Disk(root_.outputs())));
  EXPECT_FALSE(FileExists(Disk(root_.work())));
  ExpectProgramHoldsTheTables(program);
  ExpectProgramExtractsTheTables(program);
}

TEST_F(EndToEnd, PackagingAgainReplacesTheProgram) {
  ASSERT_EQ(CXCatalog::CCE_NO_ERROR, catalog_.CompressCatalog(nullptr, 0));
  // The catalog grows; the second package must carry the new bytes.
  std::string table = Disk(root_.db() + "\\BRDC0012.dbf");
  WriteFile(table, ReadFile(table) + std::string(1000, ' '));
  ASSERT_EQ(CXCatalog::CCE_NO_ERROR, catalog_.CompressCatalog(nullptr, 0));
  ExpectProgramExtractsTheTables(root_.out() + "\\CTLG0012.exe");
}

}  // namespace
