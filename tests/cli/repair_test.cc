// repair: what a killed writer leaves mended by the tables' writer, then a
// clean check; nothing else changed, and nothing at all under a writer.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"
#include "table_bytes.h"
#include "table_writer.h"

namespace orvanel_test {
namespace {

class Repair : public ::testing::Test {
 protected:
  void SetUp() override {
    Outcome run = RunOrvanel({"create", "--db", db(), ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
    sound_ = Snapshot(db());
  }
  std::string db() const { return scratch_ / "db"; }

  // After the repair, check finds nothing at all.
  void ExpectCleanCheck() {
    Outcome check = RunOrvanel({"check", "--strict", db()});
    EXPECT_EQ(0, check.status) << check.out;
    EXPECT_EQ("", check.out);
  }

  ScratchDir scratch_;
  std::map<std::string, std::string> sound_;
};

TEST_F(Repair, SoundCatalogIsLeftByteForByte) {
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ(sound_, Snapshot(db()));
}

TEST_F(Repair, UnfinishedCommitIsDroppedAndTheTableIsAsBefore) {
  AppendUncommittedRow(db() + "/SVC_0012.dbf");
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0u, run.out.find("SVC_0012: dropped 300 bytes past the header's count")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("CAT_0012")) << run.out;
  ExpectCleanCheck();
  auto repaired = Snapshot(db());
  // The writer dates the header and counts the index's change: the rows are
  // what they were.
  EXPECT_EQ(sound_["SVC_0012.dbf"].size(), repaired["SVC_0012.dbf"].size());
  EXPECT_EQ(sound_["SVC_0012.dbf"].substr(32), repaired["SVC_0012.dbf"].substr(32));
  EXPECT_EQ(sound_["CAT_0012.dbf"], repaired["CAT_0012.dbf"]);
}

TEST_F(Repair, DamagedIndexIsRebuilt) {
  const std::string index = db() + "/CAT_0012.cdx";
  Overwrite(index, ReadFile(index).size() - 500, std::string(16, '\xff'));
  Outcome damaged = RunOrvanel({"check", db()});
  ASSERT_EQ(1, damaged.status) << damaged.out;
  ASSERT_NE(std::string::npos, damaged.out.find("the index CAT_0012.cdx")) << damaged.out;
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0u, run.out.find("CAT_0012: ")) << run.out;
  ExpectCleanCheck();
  EXPECT_EQ(sound_["SVC_0012.dbf"], Snapshot(db())["SVC_0012.dbf"]);
}

TEST_F(Repair, TableInUseRefusesEverything) {
  AppendUncommittedRow(db() + "/SVC_0012.dbf");
  auto before = Snapshot(db());
  {
    TableWriter writer(db() + "/DPAT0012.dbf", 0x7FFFFFFE, 1);
    ASSERT_TRUE(writer.held());
    EXPECT_TRUE(FailsWith(RunOrvanel({"repair", db()}), 1,
                          "DPAT0012 is being written by another program; nothing repaired"));
  }
  EXPECT_EQ(before, Snapshot(db()));
}

TEST_F(Repair, RowsLostAreNotMendedAndSaySo) {
  const std::string table = db() + "/BRDC0012.dbf";
  std::string file = ReadFile(table);
  WriteFile(table, file.substr(0, file.size() - 1 - RecordLength(table)));
  auto before = Snapshot(db());
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("BRDC0012 is damaged beyond what repair mends"))
      << run.err;
  EXPECT_EQ(before["BRDC0012.dbf"], Snapshot(db())["BRDC0012.dbf"]);
}

}  // namespace
}  // namespace orvanel_test
