// create --force replaces a catalog as its writer, whole or not at all: a
// table another program holds refuses the lot, and a rename that fails
// puts every old file back.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"
#include "table_writer.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

const char kReplacement[] =
    "{\"server\": 18, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}";

struct Held {
  const char* name;
  const char* file;
  long long start, length;
};

void PrintTo(const Held& c, std::ostream* os) { *os << c.name; }

class CreateForceBesideAHolder : public ::testing::TestWithParam<Held> {};

TEST_P(CreateForceBesideAHolder, RefusesAndChangesNothing) {
  ScratchDir scratch;
  ASSERT_EQ(0,
            RunOrvanel({"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"}).status);
  WriteFile(scratch / "new.json", kReplacement);
  auto before = Snapshot(scratch / "db");
  TableWriter holder(scratch / "db/" + GetParam().file, GetParam().start, GetParam().length);
  ASSERT_TRUE(holder.held());
  Outcome run = RunOrvanel({"create", "--force", "--db", scratch / "db", scratch / "new.json"});
  EXPECT_TRUE(FailsWith(run, 1, std::string(GetParam().file) + ": in use by another program"));
  EXPECT_EQ(before, Snapshot(scratch / "db"));
}

INSTANTIATE_TEST_SUITE_P(
    EachSignal, CreateForceBesideAHolder,
    ::testing::Values(Held{"ExclusiveOpenOfTheDataFile", "SVC_0012.dbf", 0, 1000000000},
                      Held{"LockByteOfTheIndex", "DPAT0012.cdx", 0x7FFFFFFE, 1},
                      Held{"SharedFlock", "CAT_0012.dbf", TableWriter::kFlockShared, 0},
                      Held{"ExclusiveFlock", "BRDC0012.cdx", TableWriter::kFlockExclusive, 0}),
    [](const ::testing::TestParamInfo<Held>& info) { return info.param.name; });

// Our own table store writing rows: create --force leaves its table alone,
// and the writer's rows commit and stay.
TEST(CreateForce, BesideOurOwnLiveWriterRefusesAndTheWriterKeepsItsRows) {
  ScratchDir scratch;
  ASSERT_EQ(0,
            RunOrvanel({"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"}).status);
  WriteFile(scratch / "new.json", kReplacement);
  CXDataBaseL writer;
  writer.SetTableName((scratch / "db/BRDC0012").c_str());
  ASSERT_EQ(1u, writer.OpenTable());
  ASSERT_NE(0u, writer.AddRecord());
  Outcome run = RunOrvanel({"create", "--force", "--db", scratch / "db", scratch / "new.json"});
  EXPECT_TRUE(FailsWith(run, 1, ": in use by another program; nothing was changed"));
  EXPECT_EQ(1u, writer.PerformChanges());
  EXPECT_EQ(1u, writer.CloseTable());
  Outcome check = RunOrvanel({"check", scratch / "db"});
  EXPECT_EQ(0, check.status) << check.out;
}

// A directory where the first, a middle or the last file goes: a table is
// refused before anything moves (it cannot be opened as its writer), the
// lookup file, renamed last, makes every table already renamed go back.
TEST(CreateForce, FailingAtEachPositionLeavesEveryOldFile) {
  for (const char* in_the_way : {"BRDC0012.cdx", "DPAT0012.dbf", "svclut.txt"}) {
    ScratchDir scratch;
    ASSERT_EQ(
        0, RunOrvanel({"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"}).status);
    WriteFile(scratch / "new.json", kReplacement);
    std::filesystem::remove(scratch / "db/" + in_the_way);
    std::filesystem::create_directories(scratch / "db/" + in_the_way + "/inside");
    auto before = Snapshot(scratch / "db");
    const std::vector<std::string> names = ListDir(scratch / "db");
    Outcome run = RunOrvanel({"create", "--force", "--db", scratch / "db", scratch / "new.json"});
    EXPECT_EQ(1, run.status) << in_the_way;
    EXPECT_NE(std::string::npos, run.err.find(in_the_way)) << run.err;
    EXPECT_EQ(before, Snapshot(scratch / "db")) << in_the_way;
    EXPECT_EQ(names, ListDir(scratch / "db")) << in_the_way;
  }
}

// Nothing is made before the description has been read and found sound.
TEST(CreateForce, BadDescriptionMakesNothing) {
  ScratchDir scratch;
  WriteFile(scratch / "bad.json", "{\"server\": 18, \"broadcasters\": [{\"id\": 1}]}");
  Outcome run = RunOrvanel({"create", "--db", scratch / "db", scratch / "bad.json"});
  EXPECT_EQ(2, run.status) << run.err;
  EXPECT_EQ(std::vector<std::string>{"bad.json"}, ListDir(scratch.path()));
}

}  // namespace
}  // namespace orvanel_test
