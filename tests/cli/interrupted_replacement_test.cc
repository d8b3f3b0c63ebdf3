// What a replacement killed part way leaves: check names it, repair settles
// it, forward once the renames had begun and back before, and the result
// is exactly one of the two catalogs.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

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
};

void PrintTo(const Interrupted& c, std::ostream* os) { *os << c.name; }

Files CatalogFiles(const std::string& dir) {
  Files files;
  for (const std::string& name : ListDir(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

class InterruptedReplacement : public ::testing::TestWithParam<Interrupted> {};

// The directory is laid out as the replacement leaves it at that point:
// renamed files under their names with the old bytes kept aside, the rest
// old under their names with the new bytes waiting.
TEST_P(InterruptedReplacement, CheckNamesItAndRepairSettlesIt) {
  ScratchDir scratch;
  ASSERT_EQ(0, RunOrvanel({"create", "--db", scratch / "old", ExamplesDir() + "/catalog.json"})
                   .status);
  WriteFile(scratch / "new.json",
            "{\"server\": 18, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}");
  ASSERT_EQ(0, RunOrvanel({"create", "--db", scratch / "new", scratch / "new.json"}).status);
  const Files old_files = CatalogFiles(scratch / "old");
  const Files new_files = CatalogFiles(scratch / "new");
  const std::string db = scratch / "db";
  std::filesystem::create_directory(db);
  size_t i = 0;
  for (const auto& [name, bytes] : old_files) {
    const std::string n = std::to_string(i);
    if (i < GetParam().renamed) {
      WriteFile(db + "/" + name, new_files.at(name));
      WriteFile(db + "/.orvanel-old-7-" + n + "~" + name, bytes);
    } else {
      WriteFile(db + "/" + name, bytes);
      if (GetParam().marker) WriteFile(db + "/.orvanel-new-7-" + n + "~" + name, new_files.at(name));
    }
    ++i;
  }
  WriteFile(db + (GetParam().marker ? "/.orvanel-commit-7-99" : "/.orvanel-rollback-7-99"), "");

  Outcome check = RunOrvanel({"check", db});
  EXPECT_EQ(1, check.status) << check.out;
  EXPECT_NE(std::string::npos, check.out.find("left by an interrupted replacement")) << check.out;

  Outcome repair = RunOrvanel({"repair", db});
  EXPECT_EQ(0, repair.status) << repair.err;
  EXPECT_EQ(GetParam().new_expected ? new_files : old_files, CatalogFiles(db));
  Outcome after = RunOrvanel({"check", db});
  EXPECT_EQ(0, after.status) << after.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedReplacement,
    ::testing::Values(Interrupted{"BeforeTheFirstRename", true, 0, true},
                      Interrupted{"AfterTheFirstRename", true, 1, true},
                      Interrupted{"InTheMiddle", true, 5, true},
                      Interrupted{"BeforeRemovingTheKeptFiles", true, 9, true},
                      Interrupted{"PuttingBackAfterAFailure", false, 4, false}),
    [](const ::testing::TestParamInfo<Interrupted>& info) { return info.param.name; });

// Killed while writing its new files: the old catalog is whole; repair
// removes the scratch files and the staging directory.
TEST(InterruptedReplacement, WhileStagingLeavesTheOldCatalog) {
  // Also a second name that a finished replacement could not remove yet.
  ScratchDir scratch;
  const std::string db = scratch / "db";
  ASSERT_EQ(0, RunOrvanel({"create", "--db", db, ExamplesDir() + "/catalog.json"}).status);
  const Files before = CatalogFiles(db);
  WriteFile(db + "/.orvanel-new-7-1~SVC_0012.dbf", "half a tab");
  std::filesystem::create_directories(db + "/.orvanel-new-abcdefgh");
  WriteFile(db + "/.orvanel-new-abcdefgh/CAT_0012.dbf", "half");
  WriteFile(db + "/.orvanel-old-7-2~CAT_0012.cdx", "an old index");
  EXPECT_EQ(1, RunOrvanel({"check", db}).status);
  Outcome repair = RunOrvanel({"repair", db});
  EXPECT_EQ(0, repair.status) << repair.err;
  EXPECT_EQ(before, CatalogFiles(db));
}

}  // namespace
}  // namespace orvanel_test
