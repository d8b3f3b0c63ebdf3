// create refuses what cannot be right, with its place in the description,
// and writes nothing; it tells of what may be and creates the catalog all
// the same, which --strict refuses; --no-check creates either, telling the
// errors as warnings.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Puts one fault at a time into the sample description and checks how create reports it under its
// default rules, --strict and --no-check. Each Dangling holds an edit and the message it must
// cause; the CreateJudges fixture writes the edited file, runs the command and builds the expected
// line, and the three parameterized tests compare. Two tests at the end stand apart: one takes a
// catalog full of faults through dump and back, the other creates a catalog where only a lookup
// file lies.
struct Dangling {
  // Also ends the test's name through the lambda of the instantiation, so it must be unique and
  // hold only characters that GoogleTest allows there, such as letters and digits.
  const char* name;
  std::string from, to;  // the edit of the sample
  bool error;            // refused (exit 2) rather than told and created
  std::string finding;   // after "input.json:LINE:COLUMN: "
  // The column is that of the member's key, or of the element inside an array. With "id" at column
  // 6, the ten characters of "id": 20 with its comma and spaces put "broadcaster" at column 16.
  std::string place;     // ":LINE:COLUMN"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Dangling; without it a failure would print the struct as raw bytes.
void PrintTo(const Dangling& c, std::ostream* os) { *os << c.name; }

// GoogleTest makes a new fixture object for every test and case, so each run starts with an empty
// scratch_.
class CreateJudges : public ::testing::TestWithParam<Dangling> {
 protected:
  Outcome Create(const std::string& option) {
    WriteFile(scratch_ / "input.json", ExampleWith(GetParam().from, GetParam().to));
    std::vector<std::string> args = {"create", "--db", scratch_ / "db", scratch_ / "input.json"};
    // The option goes in right after "create". An empty one is left out, since it would reach the
    // command as an empty argument.
    if (!option.empty()) args.insert(args.begin() + 1, option);
    return RunOrvanel(args);
  }
  // The severity is a parameter because the same finding is an error or a warning depending on the
  // option. No newline is added: --no-check may put more words after the finding.
  std::string Line(const char* severity) const {
    return "orvanel create: " + std::string(severity) + ": " + (scratch_ / "input.json") +
           GetParam().place + ": " + GetParam().finding;
  }
  ScratchDir scratch_;
};

TEST_P(CreateJudges, AnErrorIsRefusedAndAWarningToldWithItsPlace) {
  Outcome run = Create("");
  EXPECT_EQ("", run.out);
  if (GetParam().error) {
    EXPECT_EQ(2, run.status);
    // The whole of stderr is compared, so an edit must cause exactly one finding; a second one
    // would also change the count in the summary.
    EXPECT_EQ(Line("error") + "\norvanel create: " + (scratch_ / "input.json") +
                  ": 1 error in the description; nothing was written\n",
              run.err);
    // The absence of "db" shows that not even the directory was made.
    EXPECT_EQ((std::vector<std::string>{"input.json"}), ListDir(scratch_.path()));
  } else {
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ(Line("warning") + "\n", run.err);
    EXPECT_TRUE(FileExists(scratch_ / "db/SVC_0012.dbf"));
  }
}

TEST_P(CreateJudges, StrictRefusesEitherAndNothingIsWritten) {
  Outcome run = Create("--strict");
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("", run.out);
  // Holds for the warning cases too: --strict prints their finding with the word error. The
  // newline in the needle makes sure nothing follows the finding on its line.
  EXPECT_NE(std::string::npos, run.err.find(Line("error") + "\n")) << run.err;
  EXPECT_NE(std::string::npos, run.err.find("nothing was written")) << run.err;
  EXPECT_EQ((std::vector<std::string>{"input.json"}), ListDir(scratch_.path()));
}

TEST_P(CreateJudges, NoCheckCreatesEitherTellingIt) {
  Outcome run = Create("--no-check");
  EXPECT_EQ(0, run.status) << run.err;
  // A case that is only a warning reads just as it does without the option; only an error gets the
  // added words. The parentheses are needed because + binds tighter than ?:.
  EXPECT_EQ(Line("warning") +
                (GetParam().error ? " (an error; created all the same, --no-check)" : "") + "\n",
            run.err);
  EXPECT_TRUE(FileExists(scratch_ / "db/SVC_0012.dbf"));
}

INSTANTIATE_TEST_SUITE_P(
    OneEach, CreateJudges,
    ::testing::Values(
        Dangling{"BroadcasterIdentifierUsedTwice", "{\"id\": 3, \"acronym\": \"FINWIRE\"}",
                 "{\"id\": 2, \"acronym\": \"FINWIRE\"}, {\"id\": 3, \"acronym\": \"FINWIRE\"}",
                 true,
                 "broadcasters[2].id (id 2): the identifier is used twice in the table (first "
                 "by broadcasters[1])",
                 ":6:6"},
        Dangling{"CategoryIdentifierUsedTwice", "{\"id\": 42,", "{\"id\": 41,", true,
                 "categories[9].id (id 41): the identifier is used twice in the table (first by "
                 "categories[8])",
                 ":33:6"},
        Dangling{"DataPathOfAMissingBroadcaster", "{\"id\": 20, \"broadcaster\": 2,",
                 "{\"id\": 20, \"broadcaster\": 7,", true,
                 "dataPaths[2].broadcaster (id 20): broadcaster 7 is not in the catalog", ":11:16"},
        Dangling{"ServiceNamingAMissingDataPath", "\"dataPaths\": [30, 31]",
                 "\"dataPaths\": [30, 33]", true,
                 "services[4].dataPaths[1] (id 301): data path 33 is not in the catalog",
                 ":20:106"},
        Dangling{"ServiceEntryOfAMissingService", "\"service\": 202,", "\"service\": 203,", true,
                 "categories[7].service (id 22): service 203 is not in the catalog (the entry "
                 "places a service that is missing)",
                 ":31:53"},
        Dangling{"ParentThatIsNoCategory", "{\"id\": 4, \"parent\": 3,",
                 "{\"id\": 4, \"parent\": 9,", true,
                 "categories[3].parent (id 4): parent 9 is neither 0 (the top) nor a category "
                 "of the catalog",
                 ":27:15"},
        Dangling{"CycleInTheTree", "{\"id\": 3, \"parent\": 0,", "{\"id\": 3, \"parent\": 4,",
                 false,
                 "categories[2].parent (id 3): the category tree has a cycle: 3 -> 4 -> 3 "
                 "(these categories are under no top category)",
                 ":26:15"},
        Dangling{"CategoryItsOwnParent", "{\"id\": 1, \"parent\": 0,", "{\"id\": 1, \"parent\": 1,",
                 false,
                 "categories[0].parent (id 1): the category tree has a cycle: 1 -> 1 (these "
                 "categories are under no top category)",
                 ":24:15"},
        Dangling{"ServicePlacedAtTheTop", "{\"id\": 11, \"parent\": 1,",
                 "{\"id\": 11, \"parent\": 0,", false,
                 "categories[4].service (id 11): a category at the top (parent 0) that names "
                 "service 101: the library stores it as a plain category, so the service is "
                 "placed nowhere in the tree and svclut.txt gets no line for it (give the entry "
                 "a parent category to place the service)",
                 ":28:50"}),
    [](const ::testing::TestParamInfo<Dangling>& info) { return info.param.name; });

// Whatever the tables hold, a dump of them is a description that create
// --no-check takes back (with its warnings) and that gives the same catalog
// again.
TEST(CreateWarnings, DumpOfACatalogWithDanglingReferencesCreatesBack) {
  ScratchDir scratch;
  // Broadcaster 1 is there twice, data path 5 names broadcaster 9, service 3 names data path 6,
  // categories 1 and 2 are each other's parent, and category 3 has neither its parent 8 nor its
  // service 4.
  WriteFile(scratch / "odd.json",
            "{\"server\": 7, \"broadcasters\": [{\"id\": 1, \"acronym\": \"A\"}, {\"id\": 1, "
            "\"acronym\": \"B\"}], \"dataPaths\": [{\"id\": 5, \"broadcaster\": 9}], "
            "\"services\": [{\"id\": 3, \"address\": 1, \"dataPaths\": [5, 6]}], "
            "\"categories\": [{\"id\": 1, \"parent\": 2}, {\"id\": 2, \"parent\": 1}, "
            "{\"id\": 3, \"parent\": 8, \"service\": 4}]}");
  // Without --no-check these errors would end the run with status 2 and leave no catalog to dump.
  Outcome first =
      RunOrvanel({"create", "--no-check", "--db", scratch / "first", scratch / "odd.json"});
  ASSERT_EQ(0, first.status) << first.err;
  Outcome dump = RunOrvanel({"dump", "--json", scratch / "first"});
  ASSERT_EQ(0, dump.status) << dump.err;
  WriteFile(scratch / "dump.json", dump.out);
  Outcome second =
      RunOrvanel({"create", "--no-check", "--db", scratch / "second", scratch / "dump.json"});
  ASSERT_EQ(0, second.status) << second.err;
  // A warning here shows that faults came through the dump and were not dropped on the way.
  EXPECT_NE(std::string::npos, second.err.find("warning")) << second.err;
  // Compares the two catalogs themselves, not the text of their dumps.
  EXPECT_EQ(0, RunOrvanel({"diff", scratch / "first", scratch / "second"}).status);
}

// A lookup file on its own is no catalog: create writes one beside it.
TEST(CreateWarnings, DirectoryWithOnlyALookupFileIsNoCatalog) {
  ScratchDir scratch;
  std::filesystem::create_directories(scratch / "db");
  // A well-formed line of another server: 65537 is 1 * 65536 + 1, server 1 and service 1.
  WriteFile(scratch / "db/svclut.txt", "stale\t\t\t1\t\t\t65537\r\n");
  // No --force is given, so the run succeeds only if the lookup file does not count as a catalog.
  Outcome run = RunOrvanel({"create", "--db", scratch / "db", ExamplesDir() + "/catalog.json"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  // Offset 0 shows that the stale line was replaced and not added to.
  EXPECT_EQ(0u, ReadFile(scratch / "db/svclut.txt").find("Headlines\t"));
}

}  // namespace
}  // namespace orvanel_test
