// create and dump: a description becomes a catalog, and a catalog's dump
// becomes the same catalog again.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Runs the orvanel command through RunOrvanel and judges it by exit status, output streams and the
// files it leaves. Create() builds a catalog and expects silence, DumpJson() reads one back as
// JSON, and LineStarting() picks one row out of a text dump. Most tests start from the sample
// whose path Example() returns; the others write a small description of their own. Each test has
// its own ScratchDir, so none sees another's catalog, and within a test a catalog has to be
// created before it is dumped.
std::string Example() { return ExamplesDir() + "/catalog.json"; }

// The line of `text` that starts with `start`.
std::string LineStarting(const std::string& text, const std::string& start) {
  // The newline in the needle ties the match to the beginning of a line, so the very first line of
  // `text` is never found; a test that wants that line checks for offset 0 itself.
  size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  size_t end = text.find('\n', at + 1);
  // Leaves out both newlines: in "a\n  202  x\n" `at` is 1 and `end` is 10, which gives the 8
  // characters "  202  x". When no newline follows, `end` is npos, the count comes out huge and
  // substr stops at the end of the text.
  return text.substr(at + 1, end - at - 1);
}

// Expects an empty stderr as well as status 0, so a description that draws even a warning fails
// here; tests that expect messages call RunOrvanel themselves. A failed ASSERT_EQ leaves only this
// helper, and the calling test runs on.
void Create(const std::vector<std::string>& args, const std::string& input = "") {
  std::vector<std::string> words = {"create"};
  words.insert(words.end(), args.begin(), args.end());
  Outcome run = RunOrvanel(words, input);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  EXPECT_EQ("", run.err);
}

// ASSERT_EQ needs a function returning void, so a failed run is recorded with EXPECT_EQ and
// whatever was printed is still returned.
std::string DumpJson(const std::string& dir) {
  Outcome run = RunOrvanel({"dump", "--json", dir});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.err);
  return run.out;
}

TEST(CreateDump, JsonDumpRecreatesTheSameCatalog) {
  ScratchDir scratch;
  Create({"--db", scratch / "first", Example()});
  std::string first = DumpJson(scratch / "first");
  WriteFile(scratch / "first.json", first);
  Create({"--db", scratch / "second", scratch / "first.json"});
  EXPECT_EQ(first, DumpJson(scratch / "second"));

  // Two dumps that both lost the same data would still be equal, so fixed pieces of the sample are
  // looked for too.
  EXPECT_NE(std::string::npos, first.find("\"server\": 18,")) << first;
  // An address given as a number comes back as its dotted quad.
  EXPECT_NE(std::string::npos,
            first.find("{\"id\": 202, \"address\": \"239.192.1.21\", \"free\": true, "
                       "\"dataChannel\": 4, \"type\": 2, \"dataPaths\": [20]}"))
      << first;
}

TEST(CreateDump, TextDumpDecodesAddressesAndShowsTheTree) {
  ScratchDir scratch;
  Create({"--db", scratch / "db", Example()});
  Outcome run = RunOrvanel({"dump", scratch / "db"});
  ASSERT_EQ(0, run.status) << run.err;
  const std::string& out = run.out;
  // Offset 0 means that nothing may be printed before the server line.
  EXPECT_EQ(0u, out.find("Server 18 (0x0012)\n")) << out;
  EXPECT_NE(std::string::npos, out.find("\nServices (6)\n")) << out;
  std::string row = LineStarting(out, "  202  ");
  for (const char* cell : {"4022337813", "0xefc00115", "239.192.1.21", " yes "}) {
    EXPECT_NE(std::string::npos, row.find(cell)) << cell << " in " << row;
  }
  // A missing row fails here too: LineStarting then returns an empty string, which holds no " no
  // ".
  EXPECT_NE(std::string::npos, LineStarting(out, "  102  ").find(" no ")) << out;
  EXPECT_NE(std::string::npos, out.find("\n  Finance\n    Markets\n      Stock ticker    -> "
                                        "service 301 at 239.255.10.1\n"))
      << out;
}

TEST(CreateDump, WritesTheServiceLookupFile) {
  ScratchDir scratch;
  Create({"--db", scratch / "db", Example()});
  std::string lookup = ReadFile(scratch / "db/svclut.txt");
  // Server 0x12 and service 101 combine to 0x00120065.
  EXPECT_EQ(0u, lookup.find("Headlines\t\t\t101\t\t\t1179749\r\n")) << lookup;
  // Each entry ends in one newline, so this counts the entries; a seventh line of any kind would
  // fail.
  EXPECT_EQ(6, std::count(lookup.begin(), lookup.end(), '\n'));
}

TEST(CreateDump, ServerOptionOverridesTheDescription) {
  ScratchDir scratch;
  Create({"--server", "0x34", "--db", scratch / "db", Example()});
  // The table's name carries the server as four hex digits, so the option must win over the
  // sample's 18, which would give CAT_0012.dbf.
  EXPECT_TRUE(FileExists(scratch / "db/CAT_0034.dbf"));
  Outcome run = RunOrvanel({"dump", scratch / "db"});
  EXPECT_EQ(0u, run.out.find("Server 52 (0x0034)\n")) << run.out;
}

TEST(CreateDump, ReadsStandardInput) {
  ScratchDir scratch;
  Create({"--db", scratch / "from-file", Example()});
  // "-" stands where the description's path would; the second argument is the path that Example()
  // builds, not JSON text.
  Create({"--db", scratch / "from-stdin", "-"}, Example());
  EXPECT_EQ(DumpJson(scratch / "from-file"), DumpJson(scratch / "from-stdin"));
}

TEST(CreateDump, MinimalDescriptionTakesTheDefaults) {
  ScratchDir scratch;
  WriteFile(scratch / "min.json",
            "{\"server\": 1, \"broadcasters\": [{\"id\": 1, \"acronym\": \"A\"}],"
            " \"dataPaths\": [{\"id\": 2}], \"services\": [{\"id\": 3, \"address\": 0}]}");
  // The data path names no broadcaster and gets 0, which the description does not define. Create()
  // expects no message, so this default must not be reported as a missing broadcaster.
  Create({"--db", scratch / "db", scratch / "min.json"});
  // With no category the lookup file is still there, empty, so that the
  // catalog can be packaged.
  EXPECT_TRUE(FileExists(scratch / "db/svclut.txt"));
  EXPECT_EQ("", ReadFile(scratch / "db/svclut.txt"));
  std::string dump = DumpJson(scratch / "db");
  EXPECT_NE(std::string::npos, dump.find("{\"id\": 2, \"broadcaster\": 0, \"linkType\": 1}"));
  EXPECT_NE(std::string::npos,
            dump.find("{\"id\": 3, \"address\": \"0.0.0.0\", \"free\": true, \"dataChannel\": 0, "
                      "\"type\": 0, \"dataPaths\": []}"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("\"categories\": []")) << dump;
}

// An address may be written as encode takes it: 0x and hex digits.
TEST(CreateDump, AddressInHexadecimalIsTheSameAddress) {
  ScratchDir scratch;
  WriteFile(scratch / "hex.json",
            "{\"server\": 1, \"services\": [{\"id\": 1, \"address\": \"0xEF030003\"}, "
            "{\"id\": 2, \"address\": \"0xef030003\"}, {\"id\": 3, \"address\": "
            "\"239.3.0.3\"}]}");
  Create({"--db", scratch / "db", scratch / "hex.json"});
  Outcome dump = RunOrvanel({"dump", "--json", scratch / "db"});
  ASSERT_EQ(0, dump.status) << dump.err;
  size_t found = 0;
  // Stepping on by one from each match keeps the search from finding the same one again for ever.
  // The closing quote in the needle rules out a longer address such as 239.3.0.30.
  for (size_t at = dump.out.find("\"address\": \"239.3.0.3\""); at != std::string::npos;
       at = dump.out.find("\"address\": \"239.3.0.3\"", at + 1)) {
    ++found;
  }
  // One match for each service: 0xEF is 239, then 3, 0 and 3, in capitals, in small letters and as
  // a dotted quad.
  EXPECT_EQ(3u, found) << dump.out;
}

TEST(CreateDump, ForceReplacesTheCatalogAndKeepsOtherFiles) {
  ScratchDir scratch;
  Create({"--db", scratch / "db", Example()});
  WriteFile(scratch / "db/notes.txt", "keep me");
  WriteFile(scratch / "other.json",
            "{\"server\": 18, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}");
  Create({"--force", "--db", scratch / "db", scratch / "other.json"});
  // Both descriptions are for server 18, 0x0012, so the new tables take the old names and the list
  // must not grow.
  std::vector<std::string> expected = TableFileNames("0012");
  expected.push_back("notes.txt");
  expected.push_back("svclut.txt");
  EXPECT_EQ(Sorted(expected), ListDir(scratch / "db"));
  EXPECT_EQ("keep me", ReadFile(scratch / "db/notes.txt"));
  EXPECT_NE(std::string::npos, DumpJson(scratch / "db").find("{\"id\": 9, \"acronym\": \"NEW\"}"));
  // No scratch directory is left beside the catalog.
  EXPECT_EQ((std::vector<std::string>{"db", "other.json"}), ListDir(scratch.path()));
}

// Another server's catalog in the same directory keeps its tables; the one
// lookup file is rewritten for the new catalog, and create says so.
// Another server's catalog is kept only with --beside, which says what it
// does to the directory's one svclut.txt; --force alone refuses.
TEST(CreateDump, BesideAnotherServersCatalogKeepsItsTablesAndSaysSo) {
  ScratchDir scratch;
  Create({"--db", scratch / "db", Example()});
  // The bytes are kept, not just the names, so that a rewritten table of server 0x0012 shows up in
  // the last loop.
  std::map<std::string, std::string> old_tables;
  for (const std::string& name : TableFileNames("0012")) {
    old_tables[name] = ReadFile(scratch / "db/" + name);
  }
  WriteFile(scratch / "other.json",
            "{\"server\": 19, \"broadcasters\": [{\"id\": 9, \"acronym\": \"NEW\"}]}");
  const std::string before = ReadFile(scratch / "db/svclut.txt");
  EXPECT_TRUE(
      FailsWith(RunOrvanel({"create", "--force", "--db", scratch / "db", scratch / "other.json"}),
                1, "holds the catalog of server 0x0012, not of server 0x0013; give --beside"));
  // The refusal must come before the lookup file is touched.
  EXPECT_EQ(before, ReadFile(scratch / "db/svclut.txt"));
  // Create() cannot be used here, since it expects an empty stderr and this run has to explain
  // itself there.
  Outcome run = RunOrvanel({"create", "--beside", "--db", scratch / "db", scratch / "other.json"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("the catalog of server 0x0013 is added beside that of server 0x0012, "
                         "whose tables are left as they are; svclut.txt is written for server "
                         "0x0013 alone and no longer lists the services of 0x0012, so 'orvanel "
                         "package' refuses that catalog"))
      << run.err;
  std::vector<std::string> expected = TableFileNames("0012");
  for (const std::string& name : TableFileNames("0013")) expected.push_back(name);
  expected.push_back("svclut.txt");
  EXPECT_EQ(Sorted(expected), ListDir(scratch / "db"));
  for (const auto& [name, bytes] : old_tables) {
    EXPECT_EQ(bytes, ReadFile(scratch / "db/" + name)) << name;
  }
  // The new description has no categories, so its lookup file is empty; a line left here would be
  // one of server 0x0012.
  EXPECT_EQ("", ReadFile(scratch / "db/svclut.txt"));
}

}  // namespace
}  // namespace orvanel_test
