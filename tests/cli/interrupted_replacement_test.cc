// What a replacement killed part way leaves: check names it, repair settles
// it from the run's own mark, forward once the renames had begun and back
// before, and the result is exactly one of the two catalogs; a mark whose
// account does not match what is there settles nothing.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fsbase/commit_mark.h"
#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

using Files = std::map<std::string, std::string>;

struct Interrupted {
  const char* name;
  bool marker;        // the renames had begun (else they were being undone)
  size_t renamed;     // of the nine files, how many hold the new bytes
  bool new_expected;  // repair ends with the new catalog
  bool tampered;      // one staged file's bytes differ from the mark's account
};

void PrintTo(const Interrupted& c, std::ostream* os) { *os << c.name; }

Files CatalogFiles(const std::string& dir) {
  Files files;
  for (const std::string& name : ListDir(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

uint32_t Crc(const std::string& bytes) {
  return static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The mark as the replacement writes it.
void WriteMark(const std::string& path, const orvanel::fsbase::CommitMark& mark) {
  size_t n = 0;
  char* text = mark.Text(&n);
  ASSERT_NE(nullptr, text);
  WriteFile(path, std::string(text, n));
  std::free(text);
}

class InterruptedReplacement : public ::testing::TestWithParam<Interrupted> {};

// The directory is laid out as the replacement leaves it at that point:
// renamed files under their names with the old bytes kept aside, the rest
// old under their names with the new bytes waiting.
TEST_P(InterruptedReplacement, CheckNamesItAndRepairSettlesIt) {
  ScratchDir scratch;
  ASSERT_EQ(
      0, RunOrvanel({"create", "--db", scratch / "old", ExamplesDir() + "/catalog.json"}).status);
  WriteFile(scratch / "new.json",
            "{\"server\": 18, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}");
  ASSERT_EQ(0, RunOrvanel({"create", "--db", scratch / "new", scratch / "new.json"}).status);
  const Files old_files = CatalogFiles(scratch / "old");
  const Files new_files = CatalogFiles(scratch / "new");
  const std::string db = scratch / "db";
  std::filesystem::create_directory(db);
  orvanel::fsbase::CommitMark mark;
  size_t i = 0;
  for (const auto& [name, bytes] : old_files) {
    const std::string n = std::to_string(i);
    const std::string staged = ".orvanel-new-7-" + n + "~" + name;
    const std::string old = ".orvanel-old-7-" + n + "~" + name;
    const std::string& fresh = new_files.at(name);
    ASSERT_TRUE(mark.Add(staged.c_str(), name.c_str(), old.c_str(), fresh.size(), Crc(fresh)));
    if (i < GetParam().renamed) {
      WriteFile(db + "/" + name, fresh);
      WriteFile(db + "/" + old, bytes);
    } else {
      WriteFile(db + "/" + name, bytes);
      if (GetParam().marker) {
        // A staged file changed after the mark was written is not the run's.
        WriteFile(db + "/" + staged, GetParam().tampered && i == 6 ? fresh + "x" : fresh);
      }
    }
    ++i;
  }
  WriteMark(db + (GetParam().marker ? "/.orvanel-commit-7-99" : "/.orvanel-rollback-7-99"), mark);
  const Files left = CatalogFiles(db);

  Outcome check = RunOrvanel({"check", db});
  EXPECT_EQ(1, check.status) << check.out;
  EXPECT_NE(std::string::npos, check.out.find("left by an interrupted replacement")) << check.out;

  Outcome repair = RunOrvanel({"repair", db});
  if (GetParam().tampered) {
    EXPECT_TRUE(FailsWith(repair, 1, "not the file the replacement made")) << repair.err;
    EXPECT_NE(std::string::npos, check.out.find("'orvanel repair' does not settle it"))
        << check.out;
    EXPECT_EQ(left, CatalogFiles(db));
    return;
  }
  EXPECT_EQ(0, repair.status) << repair.err;
  EXPECT_EQ(GetParam().new_expected ? new_files : old_files, CatalogFiles(db));
  Outcome after = RunOrvanel({"check", db});
  EXPECT_EQ(0, after.status) << after.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedReplacement,
    ::testing::Values(Interrupted{"BeforeTheFirstRename", true, 0, true, false},
                      Interrupted{"AfterTheFirstRename", true, 1, true, false},
                      Interrupted{"InTheMiddle", true, 5, true, false},
                      Interrupted{"BeforeRemovingTheKeptFiles", true, 9, true, false},
                      Interrupted{"PuttingBackAfterAFailure", false, 4, false, false},
                      Interrupted{"AStagedFileThatIsNotTheRunsOwn", true, 5, true, true}),
    [](const ::testing::TestParamInfo<Interrupted>& info) { return info.param.name; });

// Killed while writing its new files: the old catalog is whole; repair
// removes the scratch files and the staging directory.
TEST(InterruptedReplacement, WhileStagingLeavesTheOldCatalog) {
  // Also a second name that a finished replacement could not remove yet,
  // and a mark cut short by the kill while it was being written.
  ScratchDir scratch;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  const Files before = CatalogFiles(db);
  WriteFile(db + "/.orvanel-new-7-1~SVC_0012.dbf", "half a tab");
  std::filesystem::create_directories(db + "/.orvanel-new-abcdefgh");
  WriteFile(db + "/.orvanel-new-abcdefgh/CAT_0012.dbf", "half");
  WriteFile(db + "/.orvanel-old-7-2~CAT_0012.cdx", "an old index");
  WriteFile(db + "/.orvanel-commit-7-3", "orvanel replacement 1\nmove .orvanel-new-7-1~SVC_0");
  EXPECT_EQ(1, RunOrvanel({"check", db}).status);
  Outcome repair = RunOrvanel({"repair", db});
  EXPECT_EQ(0, repair.status) << repair.err;
  EXPECT_EQ(before, CatalogFiles(db));
}

// The receiver's record of the signature it accepted is no leftover:
// check and repair leave it alone; a name that only looks like it is one.
TEST(InterruptedReplacement, TheAcceptedSignatureRecordIsNoLeftover) {
  ScratchDir scratch;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  WriteFile(db + "/.orvanel-accepted-0012", "a signature");
  EXPECT_EQ(0, RunOrvanel({"check", db}).status);
  EXPECT_EQ(0, RunOrvanel({"repair", db}).status);
  EXPECT_EQ("a signature", ReadFile(db + "/.orvanel-accepted-0012"));
  WriteFile(db + "/.orvanel-accepted-12", "too few digits");
  EXPECT_EQ(1, RunOrvanel({"check", db}).status);
  EXPECT_EQ(0, RunOrvanel({"repair", db}).status);
  EXPECT_FALSE(FileExists(db + "/.orvanel-accepted-12"));
  EXPECT_TRUE(FileExists(db + "/.orvanel-accepted-0012"));
}

// Marks of two runs: neither is settled, each is named, and the operator
// is told what can be done.
TEST(InterruptedReplacement, MarksOfTwoRunsSettleNeither) {
  ScratchDir scratch;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  orvanel::fsbase::CommitMark mark;
  ASSERT_TRUE(mark.Add(".orvanel-new-7-1~SVC_0012.dbf", "SVC_0012.dbf", nullptr, 3, Crc("new")));
  WriteFile(db + "/.orvanel-new-7-1~SVC_0012.dbf", "new");
  WriteMark(db + "/.orvanel-commit-7-9", mark);
  WriteMark(db + "/.orvanel-commit-8-9", mark);
  const Files left = CatalogFiles(db);
  Outcome repair = RunOrvanel({"repair", db});
  EXPECT_TRUE(FailsWith(repair, 1, "several interrupted replacements")) << repair.err;
  EXPECT_NE(std::string::npos, repair.err.find(".orvanel-commit-7-9")) << repair.err;
  EXPECT_NE(std::string::npos, repair.err.find(".orvanel-commit-8-9")) << repair.err;
  EXPECT_NE(std::string::npos, repair.err.find("remove the others")) << repair.err;
  EXPECT_EQ(left, CatalogFiles(db));
  // Nor does a new replacement start over them.
  Outcome create = RunOrvanel({"create", "--force", "--db", db, ExamplesDir() + "/catalog.json"});
  EXPECT_TRUE(FailsWith(create, 1, "several interrupted replacements")) << create.err;
  EXPECT_EQ(left, CatalogFiles(db));
}

}  // namespace
}  // namespace orvanel_test
