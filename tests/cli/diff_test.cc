// diff: two catalogs compared record by record, matched by identifier, with
// diff(1)'s exit statuses, reading only.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Builds two catalogs from the sample description, edits at most one place in the second, and
// checks the exit status and output of diff on them. The tests lean on the statuses: 0 for equal,
// 1 for different, 2 for trouble. OneChange pairs an edit of the sample's text with the line diff
// should print for it, and DiffOfOneChange runs one such pair at a time. Where a test shows that
// diff only reads, the snapshots are taken after the catalogs are made and before the command
// runs.
TEST(Diff, CatalogsOfTheSameDescriptionAreEqual) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "a", scratch.path());
  CreateFrom(ExampleWith("", ""), scratch / "b", scratch.path());
  // The first round compares a catalog with itself, the second with a twin made separately, so
  // equality has to come from the records and not from the directory being the same.
  for (const std::string& other : {scratch / "a", scratch / "b"}) {
    Outcome run = RunOrvanel({"diff", scratch / "a", other});
    EXPECT_EQ(0, run.status) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ("", run.err);
  }
  // Equal catalogs print nothing as text, but --json still prints a complete object, so a program
  // reading it has something to parse.
  Outcome json = RunOrvanel({"diff", "--json", scratch / "a", scratch / "b"});
  EXPECT_EQ(0, json.status);
  EXPECT_EQ("{\"equal\":true,\"changes\":[]}\n", json.out);
}

struct OneChange {
  const char* name;
  std::string from, to;  // the edit of the sample that B is made from
  std::string line;      // what diff says about it
};

void PrintTo(const OneChange& c, std::ostream* os) { *os << c.name; }

class DiffOfOneChange : public ::testing::TestWithParam<OneChange> {};

// Each change is found alone, and neither catalog is touched.
TEST_P(DiffOfOneChange, IsTheOnlyLineAndExitIsOne) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "a", scratch.path());
  CreateAsIs(ExampleWith(GetParam().from, GetParam().to), scratch / "b", scratch.path());
  // Both snapshots have to be taken before the run; taken later, they would already hold whatever
  // diff had changed.
  auto a = Snapshot(scratch / "a");
  auto b = Snapshot(scratch / "b");
  Outcome run = RunOrvanel({"diff", scratch / "a", scratch / "b"});
  EXPECT_EQ(1, run.status) << run.err;
  // The whole of stdout is compared, so a second reported change fails the test as much as a wrong
  // one.
  EXPECT_EQ(GetParam().line + "\n", run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(a, Snapshot(scratch / "a"));
  EXPECT_EQ(b, Snapshot(scratch / "b"));
}

// Each "from" must match the sample's text exactly, line breaks and indentation included. Removals
// take the preceding comma along, so that the rest stays valid JSON. ServiceFreeChanged includes
// the address because "free": false alone also occurs in service 302. Two fields changed in one
// record share a line, as in DataPathChanged, and an added record is shown with its defaults: data
// path 32 is given no linkType and prints 1.
INSTANTIATE_TEST_SUITE_P(
    EveryTable, DiffOfOneChange,
    ::testing::Values(
        OneChange{"BroadcasterAdded", "{\"id\": 3, \"acronym\": \"FINWIRE\"}",
                  "{\"id\": 3, \"acronym\": \"FINWIRE\"}, {\"id\": 4, \"acronym\": \"NEWCAST\"}",
                  "broadcasters id 4 added: {\"id\":4,\"acronym\":\"NEWCAST\"}"},
        OneChange{"BroadcasterRemoved", ",\n    {\"id\": 3, \"acronym\": \"FINWIRE\"}", "",
                  "broadcasters id 3 removed: {\"id\":3,\"acronym\":\"FINWIRE\"}"},
        OneChange{"BroadcasterChanged", "\"NORDSAT\"", "\"NORDSAT2\"",
                  "broadcasters id 1 changed: acronym \"NORDSAT\" -> \"NORDSAT2\""},
        OneChange{"DataPathAdded", "{\"id\": 31, \"broadcaster\": 3, \"linkType\": 3}",
                  "{\"id\": 31, \"broadcaster\": 3, \"linkType\": 3}, {\"id\": 32, "
                  "\"broadcaster\": 3}",
                  "dataPaths id 32 added: {\"id\":32,\"broadcaster\":3,\"linkType\":1}"},
        OneChange{"DataPathChanged", "{\"id\": 31, \"broadcaster\": 3, \"linkType\": 3}",
                  "{\"id\": 31, \"broadcaster\": 2, \"linkType\": 4}",
                  "dataPaths id 31 changed: broadcaster 3 -> 2, linkType 3 -> 4"},
        OneChange{"ServiceAddressChanged", "\"239.192.0.11\"", "\"239.192.0.12\"",
                  "services id 102 changed: address \"239.192.0.11\" -> \"239.192.0.12\""},
        OneChange{"ServiceFreeChanged", "\"239.192.0.11\", \"free\": false",
                  "\"239.192.0.11\", \"free\": true",
                  "services id 102 changed: free false -> true"},
        OneChange{"ServiceDataPathsChanged", "\"dataPaths\": [30, 31]", "\"dataPaths\": [31]",
                  "services id 301 changed: dataPaths [30,31] -> [31]"},
        OneChange{"ServiceRemoved",
                  ",\n    {\"id\": 302, \"address\": \"239.255.10.2\", \"free\": false, "
                  "\"dataChannel\": 6, \"type\": 3, \"dataPaths\": [31]}",
                  "",
                  "services id 302 removed: {\"id\":302,\"address\":\"239.255.10.2\",\"free\":"
                  "false,\"dataChannel\":6,\"type\":3,\"dataPaths\":[31]}"},
        OneChange{"CategoryChanged", "\"Radar images\"", "\"Radar\"",
                  "categories id 22 changed: name \"Radar images\" -> \"Radar\""},
        OneChange{
            "CategoryAdded", "\"infoFile\": \"rates.htm\"}",
            "\"infoFile\": \"rates.htm\"},\n    {\"id\": 5, \"parent\": 0, \"name\": \"Sport\"}",
            "categories id 5 added: {\"id\":5,\"parent\":0,\"name\":\"Sport\",\"service\":0,"
            "\"infoFile\":\"\"}"},
        OneChange{"ServerChanged", "\"server\": 18", "\"server\": 19", "server: 18 -> 19"}),
    [](const ::testing::TestParamInfo<OneChange>& info) { return info.param.name; });

// The keys "a" and "b" follow the order of the arguments, so the sample's NORDSAT belongs to "a"
// and the edited name to "b". Only the changed field is listed, not the rest of the record.
TEST(Diff, JsonListsTheChangedFieldsWithBothValues) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "a", scratch.path());
  CreateFrom(ExampleWith("\"NORDSAT\"", "\"NORDSAT2\""), scratch / "b", scratch.path());
  Outcome run = RunOrvanel({"diff", "--json", scratch / "a", scratch / "b"});
  EXPECT_EQ(1, run.status) << run.err;
  EXPECT_EQ(
      "{\"equal\":false,\"changes\":[{\"table\":\"broadcasters\",\"id\":1,\"change\":\"changed\","
      "\"fields\":{\"acronym\":{\"a\":\"NORDSAT\",\"b\":\"NORDSAT2\"}}}]}\n",
      run.out);
}

// Tables written by another engine, which our store would rewrite if it
// packed them, compare equal to themselves and stay as they were.
TEST(Diff, EngineWrittenCatalogIsEqualToItselfAndUntouched) {
  ScratchDir scratch;
  // Works on a copy, so that a diff which did write would spoil the scratch directory and not the
  // fixture other tests read.
  CopyDirFiles(FixturesDir() + "/xbase/n10", scratch.path());
  auto before = Snapshot(scratch.path());
  Outcome run = RunOrvanel({"diff", scratch.path(), scratch.path()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ(before, Snapshot(scratch.path()));
}

// As with diff(1), trouble is 2: 1 only ever means "they differ".
TEST(Diff, CatalogThatCannotBeReadIsStatusTwo) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "a", scratch.path());
  EXPECT_TRUE(FailsWith(RunOrvanel({"diff", scratch / "a", scratch / "absent"}), 2,
                        "absent: No such file or directory"));
  // A wrong command line shares status 2 with an unreadable catalog, so a script never takes a
  // forgotten argument for a difference.
  EXPECT_TRUE(FailsWith(RunOrvanel({"diff", scratch / "a"}), 2, "the argument B is missing"));
}

}  // namespace
}  // namespace orvanel_test
