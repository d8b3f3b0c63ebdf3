// create tells of what the tables can hold but a receiver cannot follow,
// with the place in the description, and creates the catalog all the same;
// --strict refuses it, writing nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Makes one edit at a time to the sample description and checks that create reports the resulting
// fault with its exact place. Every case runs twice: without --strict the message is a warning and
// the catalog is made, with it the same text is an error and nothing is made. Two plain tests
// follow: a catalog full of such faults must survive a dump and a second create, and a stray
// lookup file must not count as a catalog.
struct Dangling {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores, as gtest requires.
  const char* name;
  std::string from, to;  // the edit of the sample
  std::string warning;   // after "input.json: "
};

void PrintTo(const Dangling& c, std::ostream* os) { *os << c.name; }

class CreateWarning : public ::testing::TestWithParam<Dangling> {
 protected:
  // Writes the edited sample and runs create on it. The description lies beside db, not in it, so
  // a listing of the scratch directory shows whether db was made.
  Outcome Create(bool strict) {
    WriteFile(scratch_ / "input.json", ExampleWith(GetParam().from, GetParam().to));
    std::vector<std::string> args = {"create", "--db", scratch_ / "db", scratch_ / "input.json"};
    // begin() + 1 is the place right after "create", so the option comes before the other
    // arguments.
    if (strict) args.insert(args.begin() + 1, "--strict");
    return RunOrvanel(args);
  }
  // gtest builds a new fixture for each test, so the plain and the strict run of one case do not
  // see each other's files.
  ScratchDir scratch_;
};

TEST_P(CreateWarning, IsPrintedWithItsPlaceAndTheCatalogIsCreated) {
  Outcome run = Create(false);
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  // Compares the whole of the error stream, so an edit must cause exactly one warning; one that
  // upset a second reference would fail here.
  EXPECT_EQ("orvanel create: warning: " + (scratch_ / "input.json: ") + GetParam().warning + "\n",
            run.err);
  EXPECT_TRUE(FileExists(scratch_ / "db/SVC_0012.dbf"));
}

TEST_P(CreateWarning, IsAnErrorWithStrictAndNothingIsWritten) {
  Outcome run = Create(true);
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("", run.out);
  // A search, not a comparison, because the strict run also says that nothing was written.
  EXPECT_NE(std::string::npos,
            run.err.find("orvanel create: error: " + (scratch_ / "input.json: ") +
                         GetParam().warning + "\n"))
      << run.err;
  EXPECT_NE(std::string::npos, run.err.find("nothing was written")) << run.err;
  EXPECT_EQ((std::vector<std::string>{"input.json"}), ListDir(scratch_.path()));
}

// Places count from 0. In the first case the edit puts a second id 2 in front of id 3, so the
// newcomer is broadcasters[2] and the earlier holder broadcasters[1]. In CycleInTheTree category 4
// already has parent 3; giving 3 the parent 4 closes the ring 3 -> 4 -> 3, which is reported once,
// at category 3, though both belong to it.
INSTANTIATE_TEST_SUITE_P(
    OneEach, CreateWarning,
    ::testing::Values(
        Dangling{"BroadcasterIdentifierUsedTwice", "{\"id\": 3, \"acronym\": \"FINWIRE\"}",
                 "{\"id\": 2, \"acronym\": \"FINWIRE\"}, {\"id\": 3, \"acronym\": \"FINWIRE\"}",
                 "broadcasters[2].id (id 2): the identifier is used twice in the table (first "
                 "by broadcasters[1])"},
        Dangling{"CategoryIdentifierUsedTwice", "{\"id\": 42,", "{\"id\": 41,",
                 "categories[9].id (id 41): the identifier is used twice in the table (first by "
                 "categories[8])"},
        Dangling{"DataPathOfAMissingBroadcaster", "{\"id\": 20, \"broadcaster\": 2,",
                 "{\"id\": 20, \"broadcaster\": 7,",
                 "dataPaths[2].broadcaster (id 20): broadcaster 7 is not in the catalog"},
        Dangling{"ServiceNamingAMissingDataPath", "\"dataPaths\": [30, 31]",
                 "\"dataPaths\": [30, 33]",
                 "services[4].dataPaths[1] (id 301): data path 33 is not in the catalog"},
        Dangling{"ServiceEntryOfAMissingService", "\"service\": 202,", "\"service\": 203,",
                 "categories[7].service (id 22): service 203 is not in the catalog (the entry "
                 "places a service that is missing)"},
        Dangling{"ParentThatIsNoCategory", "{\"id\": 4, \"parent\": 3,",
                 "{\"id\": 4, \"parent\": 9,",
                 "categories[3].parent (id 4): parent 9 is neither 0 (the top) nor a category "
                 "of the catalog"},
        Dangling{"CycleInTheTree", "{\"id\": 3, \"parent\": 0,", "{\"id\": 3, \"parent\": 4,",
                 "categories[2].parent (id 3): the category tree has a cycle: 3 -> 4 -> 3 "
                 "(these categories are under no top category)"},
        Dangling{"CategoryItsOwnParent", "{\"id\": 1, \"parent\": 0,", "{\"id\": 1, \"parent\": 1,",
                 "categories[0].parent (id 1): the category tree has a cycle: 1 -> 1 (these "
                 "categories are under no top category)"}),
    [](const ::testing::TestParamInfo<Dangling>& info) { return info.param.name; });

// Whatever the tables hold, a dump of them is a description that create
// takes back (with its warnings) and that gives the same catalog again.
TEST(CreateWarnings, DumpOfACatalogWithDanglingReferencesCreatesBack) {
  ScratchDir scratch;
  // Several faults at once: broadcaster 1 appears twice, data path 5 names broadcaster 9, service
  // 3 lists data path 6, categories 1 and 2 are each other's parent, and category 3 names parent 8
  // and service 4, none of which exist.
  WriteFile(scratch / "odd.json",
            "{\"server\": 7, \"broadcasters\": [{\"id\": 1, \"acronym\": \"A\"}, {\"id\": 1, "
            "\"acronym\": \"B\"}], \"dataPaths\": [{\"id\": 5, \"broadcaster\": 9}], "
            "\"services\": [{\"id\": 3, \"address\": 1, \"dataPaths\": [5, 6]}], "
            "\"categories\": [{\"id\": 1, \"parent\": 2}, {\"id\": 2, \"parent\": 1}, "
            "{\"id\": 3, \"parent\": 8, \"service\": 4}]}");
  Outcome first = RunOrvanel({"create", "--db", scratch / "first", scratch / "odd.json"});
  ASSERT_EQ(0, first.status) << first.err;
  Outcome dump = RunOrvanel({"dump", "--json", scratch / "first"});
  ASSERT_EQ(0, dump.status) << dump.err;
  WriteFile(scratch / "dump.json", dump.out);
  Outcome second = RunOrvanel({"create", "--db", scratch / "second", scratch / "dump.json"});
  ASSERT_EQ(0, second.status) << second.err;
  // A warning from the second create shows that the dump carried faults over and did not quietly
  // drop them all.
  EXPECT_NE(std::string::npos, second.err.find("warning")) << second.err;
  EXPECT_EQ(0, RunOrvanel({"diff", scratch / "first", scratch / "second"}).status);
}

// A lookup file on its own is no catalog: create writes one beside it.
TEST(CreateWarnings, DirectoryWithOnlyALookupFileIsNoCatalog) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "db");
  // The number follows the lookup file's scheme: 65537 is 1 * 65536 + 1, server 1 and service 1.
  WriteFile(scratch / "db/svclut.txt", "stale\t\t\t1\t\t\t65537\r\n");
  // Run without --force: the directory and its lookup file alone must not make create refuse or
  // warn.
  Outcome run = RunOrvanel({"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  // The sample's first row now stands at offset 0, where the stale row was.
  EXPECT_EQ(0u, ReadFile(scratch / "db/svclut.txt").find("Headlines\t"));
}

}  // namespace
}  // namespace orvanel_test
