// Bad input to create: each kind gives its message and exit status and
// leaves the catalog already in place untouched, even with --force.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "orvanel_run.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

// Each test starts with a good catalog in db, runs a command that must fail, and then calls
// ExpectUntouched. The catalog is made by the program itself, through the same create command that
// the tests go on to give bad input.
class ExistingCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    Outcome run = RunOrvanel({"create", "--db", db(), ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
    before_ = Snapshot(db());
    // Makes sure the later comparison has something to compare: two empty snapshots would be equal
    // as well.
    ASSERT_EQ(9u, before_.size());
  }

  std::string db() const { return scratch_ / "db"; }

  // The catalog and its surroundings are exactly as SetUp left them.
  void ExpectUntouched() {
    EXPECT_EQ(before_, Snapshot(db()));
    // Looks beside the catalog too, so a temporary file or half-built directory left next to db is
    // noticed. The list is exact, which means a test must have written input.json before it calls
    // this.
    EXPECT_EQ((std::vector<std::string>{"db", "input.json"}), ListDir(scratch_.path()));
  }

  // Force is on by default so that a refusal can only come from the input. Without it the catalog
  // already in place would be reason enough to fail, and a bad description could go unnoticed.
  Outcome CreateFrom(const std::string& json, bool force = true) {
    WriteFile(scratch_ / "input.json", json);
    std::vector<std::string> args = {"create", "--db", db(), scratch_ / "input.json"};
    if (force) args.push_back("--force");
    return RunOrvanel(args);
  }

  ScratchDir scratch_;
  std::map<std::string, std::string> before_;
};

struct BadDescription {
  // Also becomes the last part of the test's name, through the function at the end of the
  // instantiation. gtest wants such names unique and free of spaces and punctuation.
  const char* name;
  std::string json;
  // Starts with the line and column, counted from 1. A wrong value is reported at its key, a wrong
  // list entry at the entry, and a missing field at the opening brace of its record. Some texts
  // stop before the end of the message, such as the one for EmptyAcronym, which leaves out the
  // allowed range.
  std::string message;  // found in stderr after "input.json"
};

// gtest finds this function by its name and argument types and uses it to show the parameter;
// otherwise it would print the bytes of the struct.
void PrintTo(const BadDescription& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from ExistingCatalog.
class BadDescriptionTest : public ExistingCatalog,
                           public ::testing::WithParamInterface<BadDescription> {};

TEST_P(BadDescriptionTest, ExitsTwoNamingWhatIsWrongAndWritesNothing) {
  Outcome run = CreateFrom(GetParam().json);
  // Joining the file name and the message without a gap pins the form file:line:column, as in
  // input.json:4:14: for the missing comma.
  EXPECT_TRUE(FailsWith(run, 2, "input.json" + GetParam().message));
  // The words are the command's own, never a parser library's.
  EXPECT_EQ(std::string::npos, run.err.find("exception")) << run.err;
  // CreateFrom passed --force, so this shows that the description is checked in full before the
  // old catalog is given up.
  ExpectUntouched();
}

// Repeats whole strings, since the std::string constructor that takes a count repeats a single
// char. The accented letter takes two bytes in UTF-8 and the euro sign three, so 31 such letters
// are 62 bytes, yet the message must count 31 characters.
std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The text put before the service is 27 characters long, so the service's brace is at column 28
// and its first key at column 29. With "id": 5 first, the second key is at column 38, and after
// "address": 1 the third is at column 52. Changing this prefix shifts the columns in every case
// built with it.
std::string Services(const std::string& service) {
  return "{\"server\": 1, \"services\": [" + service + "]}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDescriptionTest,
    ::testing::Values(
        BadDescription{"MissingComma",
                       "{\n  \"server\": 18,\n  \"broadcasters\": [\n    {\"id\": 1 \"acronym\": "
                       "\"A\"}\n  ]\n}\n",
                       ":4:14: malformed JSON: expected ',' or '}', found '\"'"},
        BadDescription{"Truncated", "{\"server\": 18,\n",
                       ":2:1: malformed JSON: expected a key in double quotes, found the end of "
                       "the text"},
        BadDescription{"Empty", "",
                       ":1:1: malformed JSON: expected a value, found the end of the text"},
        BadDescription{"NotAnObject", "[1, 2]", ":1:1: expected an object, found an array"},
        BadDescription{"IdentifierAbove65535",
                       "{\"broadcasters\": [{\"id\": 65536, \"acronym\": \"A\"}]}",
                       ":1:20: broadcasters[0]: field \"id\": 65536 does not fit (0 to 65535)"},
        BadDescription{"AcronymOfNineCharacters",
                       "{\"broadcasters\": [{\"id\": 4, \"acronym\": \"ABCDEFGHI\"}]}",
                       ":1:29: broadcasters[0] (id 4): field \"acronym\": \"ABCDEFGHI\" has 9 "
                       "characters (1 to 8)"},
        BadDescription{"EmptyAcronym", "{\"broadcasters\": [{\"id\": 4, \"acronym\": \"\"}]}",
                       ":1:29: broadcasters[0] (id 4): field \"acronym\": \"\" has 0 characters"},
        BadDescription{"MissingAcronym", "{\"broadcasters\": [{\"id\": 4}]}",
                       ":1:19: broadcasters[0] (id 4): field \"acronym\" is missing"},
        BadDescription{"ElevenDataPaths",
                       Services("{\"id\": 5, \"address\": 1, \"dataPaths\": "
                                "[1,2,3,4,5,6,7,8,9,10,11]}"),
                       ":1:52: services[0] (id 5): field \"dataPaths\": 11 entries, at most 10"},
        BadDescription{"DataPathZero",
                       Services("{\"id\": 5, \"address\": 1, \"dataPaths\": [3, 0]}"),
                       ":1:69: services[0] (id 5): field \"dataPaths\"[1]: 0 is not a data path"},
        BadDescription{
            "DataChannelWiderThanItsField",
            Services("{\"id\": 5, \"address\": 1, \"dataChannel\": 100000}"),
            ":1:52: services[0] (id 5): field \"dataChannel\": 100000 does not fit (0 to "
            "99999)"},
        BadDescription{"NegativeType", Services("{\"id\": 5, \"address\": 1, \"type\": -1}"),
                       ":1:52: services[0] (id 5): field \"type\": -1 does not fit (0 to 99999)"},
        BadDescription{"FractionalType", Services("{\"id\": 5, \"address\": 1, \"type\": 1.5}"),
                       ":1:52: services[0] (id 5): field \"type\": 1.5 is not a whole number"},
        BadDescription{"LinkTypeWiderThanItsField",
                       "{\"dataPaths\": [{\"id\": 1, \"linkType\": 123456}]}",
                       ":1:26: dataPaths[0] (id 1): field \"linkType\": 123456 does not fit"},
        BadDescription{"AddressAbove32Bits", Services("{\"id\": 5, \"address\": 4294967296}"),
                       ":1:38: services[0] (id 5): field \"address\": 4294967296 does not fit"},
        BadDescription{"AddressNotADottedQuad", Services("{\"id\": 5, \"address\": \"239.1.2\"}"),
                       ":1:38: services[0] (id 5): field \"address\": \"239.1.2\" is neither a "
                       "dotted quad (such as 239.1.2.3) nor 0x and up to 8 hexadecimal digits"},
        BadDescription{"AddressOfNineHexDigits",
                       Services("{\"id\": 5, \"address\": \"0x1EF030003\"}"),
                       ":1:38: services[0] (id 5): field \"address\": \"0x1EF030003\" is neither"},
        BadDescription{"FieldNameOneEditAway", "{\"datapaths\": []}",
                       ":1:2: unknown field \"datapaths\"; did you mean \"dataPaths\"?"},
        BadDescription{"FieldNameInARecordOneEditAway", Services("{\"id\": 5, \"adress\": 1}"),
                       ":1:38: services[0]: unknown field \"adress\"; did you mean \"address\"?"},
        BadDescription{"MissingAddress", Services("{\"id\": 5}"),
                       ":1:28: services[0] (id 5): field \"address\" is missing"},
        BadDescription{"FreeNotAFlag", Services("{\"id\": 5, \"address\": 1, \"free\": 2}"),
                       ":1:52: services[0] (id 5): field \"free\": expected true, false, 0 or 1"},
        BadDescription{"UnknownField", Services("{\"id\": 5, \"adress\": 1}"),
                       ":1:38: services[0]: unknown field \"adress\""},
        BadDescription{"IdentifierAsText", Services("{\"id\": \"5\", \"address\": 1}"),
                       ":1:29: services[0]: field \"id\": expected a number, found a string"},
        BadDescription{"MalformedJsonShowsAStrayByteEscaped", "{\"server\": \xff}",
                       ":1:12: malformed JSON: expected a value, found '\\xff'"},
        BadDescription{
            "NameLongerThanItsField",
            "{\"categories\": [{\"id\": 1, \"name\": \"" + std::string(31, 'n') + "\"}]}",
            ":1:27: categories[0] (id 1): field \"name\": \"" + std::string(31, 'n') +
                "\" has 31 characters (at most 30)"},
        BadDescription{"NameWithATab", "{\"categories\": [{\"id\": 1, \"name\": \"a\\tb\"}]}",
                       ":1:27: categories[0] (id 1): field \"name\": contains a control character"},
        BadDescription{"ServerAbove65535", "{\"server\": 70000}",
                       ":1:2: field \"server\": 70000 does not fit (0 to 65535)"},
        BadDescription{"TableNotAList", "{\"services\": {}}",
                       ":1:2: \"services\": expected an array, found an object"},
        // One rule for numbers: the value decides, whatever its spelling.
        BadDescription{"ServerOverflowingADouble", "{\"server\": 1e400}",
                       ":1:2: field \"server\": 1e400 does not fit (0 to 65535)"},
        BadDescription{"ServerOverflowingADoubleNegative", "{\"server\": -1e400}",
                       ":1:2: field \"server\": -1e400 does not fit (0 to 65535)"},
        BadDescription{"WholeNumberInExponentForm", "{\"server\": 9.999999999999999e+22}",
                       ":1:2: field \"server\": 9.999999999999999e+22 does not fit (0 to 65535)"},
        BadDescription{"HugeExponent", "{\"server\": 1e99999999999999999999}",
                       ":1:2: field \"server\": 1e99999999999999999999 does not fit"},
        BadDescription{"TinyFraction", "{\"server\": 1e-400}",
                       ":1:2: field \"server\": 1e-400 is not a whole number (0 to 65535)"},
        BadDescription{"IdentifierJustAbove65535InExponentForm",
                       "{\"broadcasters\": [{\"id\": 6.5536e4, \"acronym\": \"A\"}]}",
                       ":1:20: broadcasters[0]: field \"id\": 6.5536e4 does not fit (0 to 65535)"},
        BadDescription{"AddressAbove64Bits",
                       Services("{\"id\": 5, \"address\": 18446744073709551616}"),
                       ":1:38: services[0] (id 5): field \"address\": 18446744073709551616 does "
                       "not fit (0 to 4294967295)"},
        BadDescription{"LeadingZero", "{\"server\": 012}",
                       ":1:13: malformed JSON: a number does not start with 0 followed by digits"},
        BadDescription{"KeyTwiceAtTheTop", "{\"server\": 1,\n \"server\": 2}",
                       ":2:2: the key \"server\" is given twice in one object (first at 1:2)"},
        BadDescription{"KeyTwiceInARecord", Services("{\"id\": 5, \"address\": 1, \"id\": 6}"),
                       ":1:52: the key \"id\" is given twice in one object (first at 1:29)"},
        BadDescription{"TableTwice", "{\"services\": [], \"services\": []}",
                       ":1:18: the key \"services\" is given twice in one object (first at 1:2)"},
        // Texts go into the tables in code page 1252.
        BadDescription{"CharacterOutsideCodePage1252",
                       "{\"categories\": [{\"id\": 1, \"name\": \"Wetter \u2603 heute\"}]}",
                       ":1:27: categories[0] (id 1): field \"name\": \"Wetter \u2603 heute\" "
                       "holds \u2603 (U+2603, character 8), which code page 1252, the tables' "
                       "code page, cannot hold"},
        BadDescription{"EscapedCharacterOutsideCodePage1252",
                       "{\"broadcasters\": [{\"id\": 1, \"acronym\": \"\\u0080\"}]}",
                       ":1:29: broadcasters[0] (id 1): field \"acronym\": \"\\u0080\" holds "
                       "\\u0080 (U+0080, character 1), which code page 1252"},
        BadDescription{
            "NameOf31AccentedLetters",
            "{\"categories\": [{\"id\": 1, \"name\": \"" + Repeat("\u00dc", 31) + "\"}]}",
            ":1:27: categories[0] (id 1): field \"name\": \"" + Repeat("\u00dc", 31) +
                "\" has 31 characters (at most 30)"},
        BadDescription{
            "AcronymOfNineEuroSigns",
            "{\"broadcasters\": [{\"id\": 1, \"acronym\": \"" + Repeat("\u20ac", 9) + "\"}]}",
            ":1:29: broadcasters[0] (id 1): field \"acronym\": \"" + Repeat("\u20ac", 9) +
                "\" has 9 characters (1 to 8)"},
        BadDescription{"StringThatIsNotUtf8",
                       "{\"categories\": [{\"id\": 1, \"name\": \"\xc3(\"}]}",
                       ":1:36: malformed JSON: a string holds bytes that are not UTF-8 (\\xc3)"}),
    [](const ::testing::TestParamInfo<BadDescription>& info) { return info.param.name; });

TEST_F(ExistingCatalog, IsReplacedOnlyWithForce) {
  Outcome run = CreateFrom("{\"server\": 18}", false);
  EXPECT_TRUE(FailsWith(run, 1, "already holds the catalog of server 0x0012; give --force"));
  ExpectUntouched();
}

TEST_F(ExistingCatalog, AnotherServersIsKeptOnlyWithBeside) {
  for (bool force : {false, true}) {
    Outcome run = CreateFrom("{\"server\": 2}", force);
    EXPECT_TRUE(FailsWith(run, 1,
                          "holds the catalog of server 0x0012, not of server 0x0002; "
                          "give --beside to add server 0x0002's catalog beside it"));
    ExpectUntouched();
  }
}

TEST_F(ExistingCatalog, MissingServerIsAUsageError) {
  // An empty object is well-formed JSON and leaves out every table without complaint; what it
  // lacks is the server identifier.
  Outcome run = CreateFrom("{}");
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("no server identifier")) << run.err;
  ExpectUntouched();
}

TEST_F(ExistingCatalog, MissingFileIsBadUsage) {
  // Nothing reads this file. It is written because ExpectUntouched expects input.json beside db,
  // and this test does not go through CreateFrom.
  WriteFile(scratch_ / "input.json", "{}");
  // Here --force comes before the file name, while CreateFrom puts it last.
  Outcome run = RunOrvanel({"create", "--force", "--db", db(), scratch_ / "absent.json"});
  EXPECT_EQ(2, run.status);
  EXPECT_NE(std::string::npos, run.err.find("absent.json: No such file or directory")) << run.err;
  ExpectUntouched();
}

TEST(Create, MissingParentDirectoryIsAFailure) {
  ScratchDir scratch;
  Outcome run =
      RunOrvanel({"create", "--db", scratch / "no/such/db", ExamplesDir() + "/catalog.json"});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("does not exist")) << run.err;
  // The missing parents must not be created on the way to failing: not even "no" may be left
  // behind.
  EXPECT_TRUE(ListDir(scratch.path()).empty());
}

struct NoCatalog {
  const char* name;
  // A "." stands for the scratch directory itself.
  std::string dir;  // under the scratch directory
  // 1 when the directory can be read but holds no catalog, 2 when the argument does not name a
  // directory at all.
  int status;
  std::string message;
};

void PrintTo(const NoCatalog& c, std::ostream* os) { *os << c.name; }

class DumpWithoutCatalog : public ::testing::TestWithParam<NoCatalog> {};

TEST_P(DumpWithoutCatalog, FailsWithAClearMessage) {
  ScratchDir scratch;
  // Serves two cases: it is the regular file given in place of a directory, and it shows that a
  // lookup file without any tables does not make a catalog.
  WriteFile(scratch / "svclut.txt", "");
  for (bool json : {false, true}) {
    std::vector<std::string> args = {"dump", scratch / GetParam().dir};
    // Placed right after "dump", ahead of the directory. Both output forms must fail with the same
    // status and message.
    if (json) args.insert(args.begin() + 1, "--json");
    EXPECT_TRUE(FailsWith(RunOrvanel(args), GetParam().status, GetParam().message))
        << (json ? "--json" : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpWithoutCatalog,
    ::testing::Values(NoCatalog{"DirectoryWithoutTables", ".", 1, "no catalog here"},
                      NoCatalog{"MissingDirectory", "absent", 2,
                                "absent: No such file or directory"},
                      NoCatalog{"RegularFile", "svclut.txt", 2, "svclut.txt: not a directory"}),
    [](const ::testing::TestParamInfo<NoCatalog>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test

namespace orvanel_test {
namespace {

// The message names the table file and says what is wrong with it in words.
TEST(Dump, CatalogWithADamagedTableNamesTheFile) {
  ScratchDir scratch;
  CopyDirFiles(FixturesDir() + "/xbase/n10", scratch.path());
  // Overwrites one table of an otherwise complete copy with 100 bytes that form no valid header.
  // The 0012 in the file name is the server identifier in hexadecimal, which the message gives as
  // 0x0012.
  WriteFile(scratch / "SVC_0012.dbf", std::string(100, 'x'));
  Outcome run = RunOrvanel({"dump", scratch.path()});
  EXPECT_TRUE(
      FailsWith(run, 1, "the catalog of server 0x0012 cannot be opened: SVC_0012.dbf is damaged"));
  // Guards against a message that reports a bare result code in place of words.
  EXPECT_EQ(std::string::npos, run.err.find("result")) << run.err;
}

TEST(Dump, CatalogWithATableMissingIsAFailure) {
  ScratchDir scratch;
  // One table's pair of files is enough for the directory to be recognised as the catalog of
  // server 0x0012, so the command reports an incomplete catalog and lists the absent files, not
  // "no catalog here".
  for (const char* file : {"CAT_0012.dbf", "CAT_0012.cdx"}) {
    WriteFile(scratch / file, ReadFile(FixturesDir() + "/xbase/n10/" + file));
  }
  EXPECT_TRUE(FailsWith(RunOrvanel({"dump", scratch.path()}), 1,
                        "the catalog of server 0x0012 is incomplete, missing "
                        "SVC_0012.dbf, SVC_0012.cdx, BRDC0012.dbf"));
}

// Dumping only reads: even the tables of another engine, which our store
// would rewrite if it packed them, stay byte for byte as they were.
TEST(Dump, LeavesTheCatalogAsItWas) {
  ScratchDir scratch;
  CopyDirFiles(FixturesDir() + "/xbase/n10", scratch.path());
  // Both forms run one after the other on the same copy, and the files are compared after each, so
  // the text added to a failure tells which of them changed a file.
  for (bool json : {false, true}) {
    std::vector<std::string> args = {"dump", scratch.path()};
    if (json) args.insert(args.begin() + 1, "--json");
    // The outcome is left unchecked on purpose: on these fixtures the --json form ends with status
    // 1, as the next test shows, and a failing dump must leave the files alone too.
    RunOrvanel(args);
    for (const std::string& name : ListDir(scratch.path())) {
      EXPECT_EQ(ReadFile(FixturesDir() + "/xbase/n10/" + name), ReadFile(scratch / name))
          << name << (json ? " after dump --json" : " after dump");
    }
  }
}

// A catalog from elsewhere whose encoded addresses do not pass their check
// (the fixtures' other engine stored placeholder texts): the tables show
// it, and no description is written that would misstate the addresses.
TEST(Dump, AddressFailingItsCheckIsShownAndNotDescribed) {
  ScratchDir scratch;
  CopyDirFiles(FixturesDir() + "/xbase/n10", scratch.path());
  Outcome text = RunOrvanel({"dump", scratch.path()});
  // The text form still succeeds, marking the address in its normal output; the --json form below
  // refuses the same catalog with status 1.
  EXPECT_EQ(0, text.status) << text.err;
  EXPECT_NE(std::string::npos, text.out.find("fails check")) << text.out;

  EXPECT_TRUE(FailsWith(RunOrvanel({"dump", "--json", scratch.path()}), 1,
                        "its encoded protocol address fails its check"));
}

}  // namespace
}  // namespace orvanel_test
