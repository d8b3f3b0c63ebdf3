// unpack: a package program from either system taken without running it,
// checked as a whole first; and both unpack and the package program itself
// leave a table alone while another program writes it.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/child_process.h"
#include "support/test_support.h"
#include "table_writer.h"

namespace orvanel_test {
namespace {

std::string Package(const std::string& system) {
  return FixturesDir() + "/packages/" + system + "/CTLG0012.exe";
}

std::string OwnSystem() { return OnWindows() ? "windows" : "linux"; }

class UnpackFrom : public ::testing::TestWithParam<const char*> {};

// The fixtures hold the sample catalog; what is unpacked equals a catalog
// made here from the same description.
TEST_P(UnpackFrom, GivesTheCatalogThatWasPackaged) {
  ScratchDir scratch;
  Outcome run = RunOrvanel({"unpack", Package(GetParam()), scratch / "out"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(TableFileNames("0012").size(), ListDir(scratch / "out").size());
  ASSERT_EQ(
      0, RunOrvanel({"create", "--db", scratch / "made", ExamplesDir() + "/catalog.json"}).status);
  Outcome diff = RunOrvanel({"diff", scratch / "made", scratch / "out"});
  EXPECT_EQ(0, diff.status) << diff.out << diff.err;
}

INSTANTIATE_TEST_SUITE_P(EachSystem, UnpackFrom, ::testing::Values("linux", "windows"));

// Every occurrence of `from` in `bytes` replaced by `to`, of the same size.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
    bytes.replace(at, from.size(), to);
  }
  return bytes;
}

struct Hostile {
  const char* name;
  std::string (*make)(const std::string& package);
  std::string message;
};

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class UnpackHostile : public ::testing::TestWithParam<Hostile> {};

// A refused package writes nothing: the catalog already in DIR stays, and
// nothing lands beside DIR.
TEST_P(UnpackHostile, IsRefusedAndNothingIsWritten) {
  ScratchDir scratch;
  ASSERT_EQ(0, RunOrvanel({"unpack", Package(OwnSystem()), scratch / "out"}).status);
  auto before = Snapshot(scratch / "out");
  WriteFile(scratch / "bad.exe", GetParam().make(ReadFile(Package(OwnSystem()))));
  EXPECT_TRUE(FailsWith(RunOrvanel({"unpack", scratch / "bad.exe", scratch / "out"}), 1,
                        GetParam().message));
  EXPECT_EQ(before, Snapshot(scratch / "out"));
  EXPECT_EQ((std::vector<std::string>{"bad.exe", "out"}), ListDir(scratch.path()));
  // A target that is missing is not made for a refused package.
  EXPECT_EQ(1, RunOrvanel({"unpack", scratch / "bad.exe", scratch / "new/out"}).status);
  EXPECT_EQ((std::vector<std::string>{"bad.exe", "out"}), ListDir(scratch.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackHostile,
    ::testing::Values(
        Hostile{"NameClimbingOutOfTheDirectory",
                [](const std::string& p) { return Replaced(p, "CAT_0012.dbf", "../_0012.dbf"); },
                "climbs out of the target directory; nothing was extracted"},
        Hostile{"AbsoluteName",
                [](const std::string& p) { return Replaced(p, "SVC_0012.cdx", "/tmp/012.cdx"); },
                "is an absolute path"},
        Hostile{"DamagedData",
                [](const std::string& p) {
                  // A byte inside the first table's compressed data.
                  std::string bytes = p;
                  size_t at = bytes.find("CAT_0012.dbf") + 12 + 40;
                  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
                  return bytes;
                },
                "CAT_0012.dbf"},
        // A name's byte that would not print reaches the terminal as \xNN.
        Hostile{"NameWithAnEscapeByte",
                [](const std::string& p) { return Replaced(p, "CAT_0012.dbf", "../\x1b[2J2.dbf"); },
                "../\\x1b[2J2.dbf"},
        Hostile{"CutShort", [](const std::string& p) { return p.substr(0, p.size() - 30); },
                "bad.exe"}),
    [](const ::testing::TestParamInfo<Hostile>& info) { return info.param.name; });

TEST(Unpack, UsageAndMissingPackage) {
  ScratchDir scratch;
  EXPECT_TRUE(FailsWith(RunOrvanel({"unpack"}), 2, "the argument PACKAGE is missing"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"unpack", "a", "b", "c"}), 2, "unexpected argument c"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"unpack", scratch / "absent.exe", scratch / "out"}), 2,
                        "absent.exe: No such file or directory"));
  EXPECT_FALSE(FileExists(scratch / "out"));
}

// A reader that has a table open keeps reading the old file whole: the
// new one is renamed over it (on Windows the old file is first moved aside
// under the reader, which shares deletion), never written into it.
TEST(Unpack, ReaderOfTheOldTableKeepsItsBytes) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "out");
  WriteFile(scratch / "out/SVC_0012.dbf", "the old table");
  {
    OpenReader reader(scratch / "out/SVC_0012.dbf");
    ASSERT_TRUE(reader.open());
    Outcome run = RunOrvanel({"unpack", Package(OwnSystem()), scratch / "out"});
    EXPECT_EQ("the old table", reader.ReadAll());
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_NE("the old table", ReadFile(scratch / "out/SVC_0012.dbf"));
  }
  // On Windows the old file's second name goes only with its last reader.
  EXPECT_EQ(TableFileNames("0012").size(), ListDir(scratch / "out").size());
}

// A program that opened the table without sharing deletion stops the
// rename on Windows: everything is put back. Posix renames over any open
// file.
TEST(Unpack, HandleThatSharesNoDeletionRollsBackOnWindows) {
  if (!OnWindows()) GTEST_SKIP() << "renaming over an open file always works on posix";
  ScratchDir scratch;
  ASSERT_EQ(0, RunOrvanel({"unpack", Package(OwnSystem()), scratch / "out"}).status);
  WriteFile(scratch / "out/SVC_0012.dbf", "the old table");
  auto before = Snapshot(scratch / "out");
  OpenReader holder(scratch / "out/SVC_0012.dbf", false);
  ASSERT_TRUE(holder.open());
  Outcome run = RunOrvanel({"unpack", Package(OwnSystem()), scratch / "out"});
  EXPECT_TRUE(FailsWith(run, 1, "every file was left as it was"));
  EXPECT_EQ(before, Snapshot(scratch / "out"));
}

// The fixture's tables packaged by this build's tools, so that the package
// program run is this build's own extractor.
std::string FreshPackage(const ScratchDir& scratch) {
  const std::string tables = scratch / "tables";
  EXPECT_EQ(0, RunOrvanel({"unpack", Package(OwnSystem()), tables}).status);
  EXPECT_EQ(0,
            RunProgram(BinDir() + "/pkzip.exe", {"-u", "CTLG0012.zip", "*.*"}, tables).exit_code);
  EXPECT_EQ(0, RunProgram(BinDir() + "/zip2exe.exe", {"CTLG0012"}, tables).exit_code);
  return tables + "/CTLG0012.exe";
}

struct Signal {
  const char* name;
  const char* file;
  long long start, length;
};

void PrintTo(const Signal& c, std::ostream* os) { *os << c.name; }

// Each of the writer's signals alone stops the replacement, before
// anything is written.
class TableHeldByAWriter : public ::testing::TestWithParam<Signal> {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, RunOrvanel({"unpack", Package(OwnSystem()), scratch_ / "out"}).status);
    WriteFile(scratch_ / "out/CAT_0012.dbf", "rows in progress");
    before_ = Snapshot(scratch_ / "out");
  }
  void ExpectRefused(const ProcessResult& run) {
    EXPECT_EQ(1, run.exit_code) << run.err;
    EXPECT_NE(std::string::npos,
              run.err.find(std::string(GetParam().file) + ": in use by another program"))
        << run.err;
    EXPECT_EQ(before_, Snapshot(scratch_ / "out"));
  }
  ScratchDir scratch_;
  std::map<std::string, std::string> before_;
};

TEST_P(TableHeldByAWriter, IsNotReplacedByUnpack) {
  TableWriter writer(scratch_ / "out/" + GetParam().file, GetParam().start, GetParam().length);
  ASSERT_TRUE(writer.held());
  Outcome run = RunOrvanel({"unpack", Package(OwnSystem()), scratch_ / "out"});
  ExpectRefused(ProcessResult{run.status, run.out, run.err});
}

TEST_P(TableHeldByAWriter, IsNotReplacedByThePackageProgram) {
  std::string program = FreshPackage(scratch_);
  TableWriter writer(scratch_ / "out/" + GetParam().file, GetParam().start, GetParam().length);
  ASSERT_TRUE(writer.held());
  ExpectRefused(RunProgram(program, {scratch_ / "out"}));
}

INSTANTIATE_TEST_SUITE_P(
    EachSignal, TableHeldByAWriter,
    ::testing::Values(
        Signal{"ExclusiveOpenOfTheDataFile", "SVC_0012.dbf", 0, 1000000000},
        Signal{"AppendByteOfTheDataFile", "BRDC0012.dbf", 0x7FFFFFFE, 1},
        Signal{"LockByteOfTheIndex", "DPAT0012.cdx", 0x7FFFFFFE, 1},
        Signal{"SharedFlockOfTheDataFile", "SVC_0012.dbf", TableWriter::kFlockShared, 0},
        Signal{"ExclusiveFlockOfTheIndex", "CAT_0012.cdx", TableWriter::kFlockExclusive, 0}),
    [](const ::testing::TestParamInfo<Signal>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test
