// check: every kind of error and warning found alone, named by table,
// record and field, with no byte of the catalog changed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "orvanel_run.h"
#include "support/test_support.h"
#include "table_bytes.h"
#include "table_writer.h"

namespace orvanel_test {
namespace {

// Runs the check command on catalogs built in scratch directories and compares its exit status,
// its two output streams and, in many of the tests, a snapshot of the directory. The order is
// fixed: create the catalog, damage or hold it, take any snapshot, run, compare. The kinds of
// fault are rows of one table driven through one parameterized test, and a second fixture keeps a
// table held by a writer while check and dump run. The remaining tests cover JSON output, tables
// from another engine, the lookup file and bad arguments. Across them, exit 0 means at most
// warnings, 1 an error, a warning under --strict or a directory without a catalog, and 2 an
// argument that is missing or is no directory.
TEST(Check, SoundCatalogPrintsNothingAndChangesNothing) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "db", scratch.path());
  auto before = Snapshot(scratch / "db");
  // Despite its name the variable holds either option, one per run. Both runs come before the
  // second snapshot, so that one comparison covers the two.
  for (const char* strict : {"--json", "--strict"}) {
    Outcome run = RunOrvanel({"check", strict, scratch / "db"});
    EXPECT_EQ(0, run.status) << run.err;
    // With --json even a sound catalog yields a document, the empty array. Without it there is no
    // output at all, not even the line of counts that follows a finding.
    EXPECT_EQ(std::string(strict) == "--json" ? "[]\n" : "", run.out);
    EXPECT_EQ("", run.err);
  }
  EXPECT_EQ(before, Snapshot(scratch / "db"));
}

// A row does its damage in one of two ways: by editing the description before the tables are made,
// which keeps tables and indexes in step, or by changing the finished files. The way not used is
// left as two empty strings or as nullptr.
struct Damage {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits and underscores, as gtest requires.
  const char* name;
  // The text must be long enough to pick out the entry meant. In the row Cycle, category 3 gets
  // parent 4 while category 4 keeps parent 3, which gives the loop 3 -> 4 -> 3.
  std::string from, to;  // the edit of the sample the catalog is made from
  std::function<void(const std::string& db)> damage;  // then done to its files
  bool error;        // an error (exit 1) rather than a warning (exit 0; 1 with --strict)
  // Searched for anywhere in the output, so a row may stop early. A row that ends in a newline
  // also pins the end of the message.
  std::string line;  // what check says of it: one of its lines, or the start of one
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Damage.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class CheckFinds : public ::testing::TestWithParam<Damage> {};

TEST_P(CheckFinds, TheFaultAloneReadingOnly) {
  const Damage& d = GetParam();
  ScratchDir scratch;
  CreateAsIs(ExampleWith(d.from, d.to), scratch / "db", scratch.path());
  // A row that only edits the description has an empty function here, and calling that would throw
  // std::bad_function_call.
  if (d.damage) d.damage(scratch / "db");
  // Taken after the damage, so that a later difference can only come from the runs of check.
  auto before = Snapshot(scratch / "db");
  Outcome run = RunOrvanel({"check", scratch / "db"});
  EXPECT_EQ(d.error ? 1 : 0, run.status) << run.out << run.err;
  EXPECT_NE(std::string::npos, run.out.find(d.line)) << run.out;
  // An error may leave the references unchecked or make more of them (a
  // damaged identifier no longer matches), so only a warning is alone.
  size_t errors = 0;
  // Counts the findings by their prefix. The closing line of counts, such as "0 errors, 1
  // warning", has no colon after the word and so is not counted.
  for (size_t at = run.out.find("error: "); at != std::string::npos;
       at = run.out.find("error: ", at + 1)) {
    ++errors;
  }
  // A row for an error must give exactly one error line, though warnings may stand beside it. A
  // row for a warning must give no error.
  EXPECT_EQ(d.error ? 1u : 0u, errors) << run.out;
  if (!d.error) {
    // Two newlines are the warning itself and the line of counts, so a second warning would fail
    // here.
    EXPECT_EQ(2, std::count(run.out.begin(), run.out.end(), '\n')) << run.out;
  }
  EXPECT_EQ("", run.err);
  // Under --strict a warning gives 1 as well, so the expected status no longer depends on the row.
  // This run too is covered by the snapshot comparison below.
  EXPECT_EQ(1, RunOrvanel({"check", "--strict", scratch / "db"}).status);
  EXPECT_EQ(before, Snapshot(scratch / "db"));
}

// The directory is known only when a test runs, so the helpers return a function that takes it
// later. They capture their arguments by value, because the references are gone by then.
std::function<void(const std::string&)> Remove(const std::string& file) {
  // Removing a file that is not there raises no error. A misspelt name would leave the catalog
  // sound, and the test would fail for want of the expected line.
  return [file](const std::string& db) { std::filesystem::remove(db + "/" + file); };
}

// Records are numbered as check reports them, and the field is named as the table spells it, in
// capitals. The bytes should fill the field, blanks included, or old digits remain beside the new
// ones. For example "   19" in record 5 of CAT_0012 replaces category 11, while the index still
// holds the key for 11.
std::function<void(const std::string&)> Field(const std::string& file, const std::string& field,
                                              uint32_t record, const std::string& bytes) {
  return [=](const std::string& db) {
    Overwrite(db + "/" + file, FieldAt(db + "/" + file, field, record), bytes);
  };
}

// In the rows below both texts have the same length, so nothing after them in a table or index
// moves and only the named fault arises. A text with a NUL inside needs its length given, as with
// the 8 bytes of "ID\0.NOT.", or the string would end at the NUL.
std::function<void(const std::string&)> Replace(const std::string& file, const std::string& from,
                                                const std::string& to) {
  return [=](const std::string& db) { ReplaceAll(db + "/" + file, from, to); };
}

// The explanation expected after the warning that the lookup file ends too early.
const char kWhy[] =
    " (a catalog's svclut.txt holds only the lines added since the catalog was last opened, so a "
    "catalog filled in several goes, or edited by another program, loses the earlier lines)";
// The explanation expected where lines of the lookup file contradict the category table. It stands
// before the quoted value.
const char kNotOwn[] =
    " (svclut.txt is sent with the tables and must be this catalog's own: 'orvanel create' "
    "writes it anew)";

// File names end in the server number in hexadecimal, here 0012. In HeaderUnsound, byte 10 is the
// low byte of the little-endian record length: 300 is 0x012C, and with that byte zero it reads
// 0x0100, or 256. In BytesPastCount the 300 extra bytes are one whole row of that same length. In
// LookupLineOfAnotherServer, 2818149 is 0x2B * 65536 + 101, so the line names server 0x002b, where
// 1179749 is 0x12 * 65536 + 101.
const Damage kEachKind[] = {
    Damage{"TableMissing", "", "", Remove("BRDC0012.dbf"), true,
           "error: BRDC0012: the broadcaster table's data file BRDC0012.dbf is missing"},
    Damage{"IndexMissing", "", "", Remove("DPAT0012.cdx"), true,
           "error: DPAT0012: the index DPAT0012.cdx: missing"},
    Damage{"HeaderUnsound", "", "",
           [](const std::string& db) { Overwrite(db + "/CAT_0012.dbf", 10, std::string(1, '\0')); },
           true,
           "error: CAT_0012: the data file CAT_0012.dbf: not a sound data file: its header is "
           "unsound: record length 256, its fields give 300"},
    Damage{"RowsLost", "", "",
           [](const std::string& db) {
             // Read whole before it is written back, since the shortened text is cut from the
             // original.
             std::string file = ReadFile(db + "/SVC_0012.dbf");
             // Cuts the one-byte end mark and the last row before it. The header still counts 6
             // rows while 5 remain.
             WriteFile(db + "/SVC_0012.dbf",
                       file.substr(0, file.size() - 1 - RecordLength(db + "/SVC_0012.dbf")));
           },
           true,
           "error: SVC_0012: the data file SVC_0012.dbf: holds 5 whole rows, its header counts "
           "6 (rows lost)"},
    Damage{"EndMarkWrong", "", "",
           [](const std::string& db) {
             std::string path = db + "/BRDC0012.dbf";
             // The file keeps its size, but its last byte is no longer the end mark and so counts
             // as 1 byte beyond the rows.
             Overwrite(path, ReadFile(path).size() - 1, "X");
           },
           false,
           "warning: BRDC0012: the data file BRDC0012.dbf: 1 byte past the header's count (an "
           "unfinished commit)"},
    Damage{"IndexDisagrees", "", "", Field("CAT_0012.dbf", "ID", 5, "   19"), true,
           "error: CAT_0012: the index CAT_0012.cdx: disagrees with the data file: an entry whose "
           "key is not its row's (record 5)"},
    Damage{"FieldRenamed", "", "", Replace("BRDC0012.dbf", "ACRONYM", "ACRONYX"), true,
           "error: BRDC0012, field Acronym: field 2 is ACRONYX, a text 30 characters wide; "
           "the catalog's tables have Acronym, a text 30 characters wide"},
    Damage{"TagRenamed", "", "", Replace("BRDC0012.cdx", "BROADCASTE", "BROADCASTX"), true,
           "error: BRDC0012: the index BRDC0012.cdx: its tag is named BROADCASTX; the layout "
           "names it BROADCASTE"},
    Damage{"KeyChanged", "", "",
           Replace("DPAT0012.cdx", std::string("ID\0.NOT.", 8), std::string("IX\0.NOT.", 8)), true,
           "error: DPAT0012: the index DPAT0012.cdx: its tag is keyed on IX; the layout keys "
           "it on ID"},
    Damage{"FilterChanged", "", "", Replace("DPAT0012.cdx", ".NOT. DELETED()", ".NOT. DELETEX()"),
           true,
           "error: DPAT0012: the index DPAT0012.cdx: its tag has the filter \".NOT. DELETEX()\"; "
           "the layout has \".NOT. DELETED()\""},
    Damage{"AddressDamaged", "", "",
           [](const std::string& db) {
             std::string path = db + "/SVC_0012.dbf";
             // The offset of the fourth byte of the address in record 2, which belongs to service
             // 102.
             size_t at = FieldAt(path, "ADDRESS", 2) + 3;
             std::string file = ReadFile(path);
             // Flipping the lowest bit changes the byte whatever it holds, while a fixed letter
             // might happen to be the one already there.
             Overwrite(path, at, std::string(1, static_cast<char>(file[at] ^ 0x01)));
           },
           true,
           "error: SVC_0012, record 2, field Address: service 102: the encoded protocol "
           "address fails its check"},
    Damage{"NumberUnreadable", "", "", Field("SVC_0012.dbf", "DATACHAN", 3, "ab12c"), true,
           "error: SVC_0012, record 3, field DataChan: the field holds no number the catalog "
           "can read (reading the service table stops here) [value: \"ab12c\"]"},
    Damage{"BytesPastCount", "", "",
           [](const std::string& db) { AppendUncommittedRow(db + "/CAT_0012.dbf"); }, false,
           "warning: CAT_0012: the data file CAT_0012.dbf: 300 bytes past the header's count "
           "(an unfinished commit)\n"},
    Damage{"IdentifierUsedTwice", "{\"id\": 3, \"acronym\": \"FINWIRE\"}",
           "{\"id\": 3, \"acronym\": \"FINWIRE\"}, {\"id\": 3, \"acronym\": \"FINWIRE2\"}", nullptr,
           true,
           "error: BRDC0012, record 4, field ID: identifier 3 is used twice in the "
           "broadcaster table (first by record 3) [value: \"3\"]\n"},
    Damage{"ParentMissing", "\"parent\": 3, \"name\": \"Markets\"",
           "\"parent\": 9, \"name\": \"Markets\"", nullptr, true,
           "error: CAT_0012, record 4, field ParentID: parent 9 is neither 0 (the top) nor "
           "a category of the catalog [value: \"9\"]"},
    Damage{"Cycle", "{\"id\": 3, \"parent\": 0", "{\"id\": 3, \"parent\": 4", nullptr, false,
           "warning: CAT_0012, record 3, field ParentID: the category tree has a cycle: 3 -> "
           "4 -> 3 (these categories are under no top category) [value: \"4\"]"},
    Damage{"ServicePlacedAtTheTop",
           "{\"id\": 4, \"parent\": 3, \"name\": \"Markets\", \"service\": 0",
           "{\"id\": 4, \"parent\": 0, \"name\": \"Markets\", \"service\": 301", nullptr, false,
           "warning: CAT_0012, record 4, field SvcID: a category at the top (parent 0) that "
           "names service 301: the library stores it as a plain category, so the service is "
           "placed nowhere in the tree and svclut.txt gets no line for it (give the entry a "
           "parent category to place the service) [value: \"301\"]"},
    Damage{"ServiceOfAnEntryMissing", "\"service\": 302", "\"service\": 399", nullptr, true,
           "error: CAT_0012, record 10, field SvcID: service 399 is not in the catalog (the "
           "entry places a service that is missing) [value: \"399\"]"},
    Damage{"BroadcasterMissing", "{\"id\": 31, \"broadcaster\": 3",
           "{\"id\": 31, \"broadcaster\": 7", nullptr, true,
           "error: DPAT0012, record 5, field BroadID: broadcaster 7 is not in the catalog "
           "[value: \"7\"]"},
    Damage{"DataPathMissing", "\"dataPaths\": [31]}", "\"dataPaths\": [39]}", nullptr, true,
           "error: SVC_0012, record 6, field DataPathID: entry 1 of the data path list: "
           "data path 39 is not in the catalog (address 239.255.10.2 (0xefff0a02), not "
           "free) [value: \"39\"]"},
    Damage{"LookupLineMissing", "", "",
           [](const std::string& db) {
             std::string file = ReadFile(db + "/svclut.txt");
             WriteFile(db + "/svclut.txt", file.substr(file.find('\n') + 1));
           },
           true,
           std::string("error: svclut.txt, line 1: line 1 of svclut.txt is not the one the "
                       "service entry in record 5 of CAT_0012 (category 11, service 101) "
                       "gives (\"Headlines\\x09\\x09\\x09101\\x09\\x09\\x091179749\\x0d\\x0a\")") +
               kNotOwn +
               " [value: \"Regional news\\x09\\x09\\x09102\\x09\\x09\\x091179750\\x0d\\x0a\"]"},
    Damage{"LookupLinesEndEarly", "", "",
           [](const std::string& db) {
             std::string file = ReadFile(db + "/svclut.txt");
             WriteFile(db + "/svclut.txt", file.substr(0, file.rfind("Currency rates")));
           },
           false,
           std::string("warning: svclut.txt, line 6: svclut.txt ends after 5 lines; the "
                       "service entry in record 10 of CAT_0012 (category 42, service 302) "
                       "has no line there") +
               kWhy},
    Damage{"LookupLineExtra", "", "",
           [](const std::string& db) {
             // The last number is 0x12 * 65536 + 7, so the line bears this catalog's own server
             // number. It is therefore reported as one line too many and not as a line of another
             // server.
             WriteFile(db + "/svclut.txt",
                       ReadFile(db + "/svclut.txt") + "Sport\t\t\t7\t\t\t1179655\r\n");
           },
           true,
           std::string("error: svclut.txt, line 7: svclut.txt holds more lines than the 6 "
                       "service entries of the category table, from line 7: lines the "
                       "category table does not give") +
               kNotOwn + " [value: \"Sport\\x09\\x09\\x097\\x09\\x09\\x091179655\\x0d\\x0a\"]"},
    Damage{"LookupLineOfAnotherServer", "", "",
           Replace("svclut.txt", "\t\t\t1179749\r\n", "\t\t\t2818149\r\n"), true,
           "error: svclut.txt, line 1: line 1 of svclut.txt belongs to the catalog of server "
           "0x002b, not to this one of server 0x0012"},
};

// The generator puts the row's name in place of a number, as in
// EachKind/CheckFinds.TheFaultAloneReadingOnly/TableMissing, so one kind can be run by a filter.
INSTANTIATE_TEST_SUITE_P(EachKind, CheckFinds, ::testing::ValuesIn(kEachKind),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           return info.param.name;
                         });

// Any of a writer's signals, a bare flock (shared, as an engine holds it
// for as long as it has the table open, or exclusive) included, is seen
// without taking anything.
class CheckTableHeld : public ::testing::TestWithParam<long long> {
 protected:
  void SetUp() override {
    CreateFrom(ExampleWith("", ""), scratch_ / "db", scratch_.path());
    // Taken before the writer starts, so an equal snapshot later shows that neither its hold nor
    // the command under test changed the files.
    before_ = Snapshot(scratch_ / "db");
    writer_ = std::make_unique<TableWriter>(scratch_ / "db/CAT_0012.dbf", GetParam(), 1);
    // A fatal failure in SetUp keeps gtest from running the test body. Without a hold in place the
    // tests would look for a warning that has no cause.
    ASSERT_TRUE(writer_->held());
  }

  // Members are destroyed in reverse order, so the writer goes before the scratch directory in
  // which its table lies.
  ScratchDir scratch_;
  std::map<std::string, std::string> before_;
  std::unique_ptr<TableWriter> writer_;
};

TEST_P(CheckTableHeld, IsAWarningAndNothingIsTaken) {
  Outcome run = RunOrvanel({"check", scratch_ / "db"});
  EXPECT_EQ(0, run.status) << run.err;
  // The whole output is compared, so a table in use must add no other finding, and the warning
  // alone leaves the status at 0.
  EXPECT_EQ(
      "warning: CAT_0012: the category table is in use by another program right now; "
      "what follows may be its unfinished work\n0 errors, 1 warning\n",
      run.out);
  EXPECT_EQ(before_, Snapshot(scratch_ / "db"));
}

// dump reads all the same, and says so on standard error.
TEST_P(CheckTableHeld, DumpSaysSoAndReads) {
  Outcome run = RunOrvanel({"dump", scratch_ / "db"});
  EXPECT_EQ(0, run.status) << run.err;
  // Keeping the warning off standard output leaves the dump itself free of it, for whoever reads
  // it from a pipe.
  EXPECT_EQ(
      "orvanel dump: warning: CAT_0012 is in use by another program right now; what follows "
      "may be its unfinished work\n",
      run.err);
  EXPECT_FALSE(run.out.empty());
  EXPECT_EQ(before_, Snapshot(scratch_ / "db"));
}

// Both tests of the fixture run for each of the three signals, six runs in all.
INSTANTIATE_TEST_SUITE_P(EachSignal, CheckTableHeld,
                         ::testing::Values(0x7FFFFFFE, TableWriter::kFlockShared,
                                           TableWriter::kFlockExclusive));

// A lookup file that cannot be read is told like any other finding, not
// as a failure of check itself.
TEST(Check, LookupFileThatCannotBeReadIsAWarning) {
  ScratchDir scratch;
  CreateFrom(ExampleWith("", ""), scratch / "db", scratch.path());
  std::filesystem::remove(scratch / "db/svclut.txt");
  // A directory under the file's name cannot be read as a file even by root, whom permission bits
  // would not stop. The file has to go first, as create_directory fails where a plain file stands.
  std::filesystem::create_directory(scratch / "db/svclut.txt");
  Outcome run = RunOrvanel({"check", scratch / "db"});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("warning: svclut.txt: svclut.txt cannot be read\n0 errors, 1 warning\n", run.out);
  EXPECT_EQ("", run.err);
}

TEST(Check, JsonHoldsEachFindingAsOneObject) {
  ScratchDir scratch;
  // The first of two faults, made in the description: a service refers to data path 39, which does
  // not exist.
  CreateAsIs(ExampleWith("\"dataPaths\": [31]}", "\"dataPaths\": [39]}"), scratch / "db",
             scratch.path());
  // The second fault, done to the files. Remove only builds the function, and the second pair of
  // parentheses runs it.
  Remove("BRDC0012.cdx")(scratch / "db");
  Outcome run = RunOrvanel({"check", "--json", scratch / "db"});
  EXPECT_EQ(1, run.status) << run.err;
  // The exact text fixes the order of the findings and their form: record is a bare number, value
  // is a string even for "39", whatever does not apply is null, and no line of counts follows. The
  // address is the hexadecimal number byte by byte: ef, ff, 0a, 02 are 239, 255, 10, 2.
  EXPECT_EQ(
      "[{\"severity\":\"error\",\"table\":\"BRDC0012\",\"record\":null,\"field\":null,"
      "\"problem\":\"the index BRDC0012.cdx: missing\",\"value\":null},"
      "{\"severity\":\"error\",\"table\":\"SVC_0012\",\"record\":6,\"field\":\"DataPathID\","
      "\"problem\":\"entry 1 of the data path list: data path 39 is not in the catalog (address "
      "239.255.10.2 (0xefff0a02), not free)\",\"value\":\"39\"}]\n",
      run.out);
}

// Tables another engine wrote are sound and of the catalog's layout; their
// services hold placeholder texts, not encoded addresses, which is all
// check finds wrong beside the references the rows make up (errors too:
// they point at records the tables do not hold).
TEST(Check, EngineWrittenCatalogsAreSoundApartFromTheirAddresses) {
  // Each pair is a fixture directory and the number of address errors expected in it.
  for (const auto& fixture : {std::make_pair("n10", 9), std::make_pair("n500", 499)}) {
    ScratchDir scratch;
    // Check runs on a copy, so the shared fixtures stay out of its reach.
    CopyDirFiles(FixturesDir() + "/xbase/" + fixture.first, scratch.path());
    auto before = Snapshot(scratch.path());
    Outcome run = RunOrvanel({"check", scratch.path()});
    EXPECT_EQ(1, run.status) << run.err;
    int errors = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      // Passes over whatever does not begin with the prefix, such as the line of counts.
      if (line.rfind("error: ", 0) != 0) continue;
      if (line.find(", field Address: service ") != std::string::npos) {
        ++errors;
        continue;
      }
      // An error that is not about an address must be about a reference, so a new kind of error
      // fails here with its line shown.
      EXPECT_TRUE(line.find(" is not in the catalog") != std::string::npos ||
                  line.find(" is neither 0 (the top) nor a category") != std::string::npos)
          << line;
    }
    EXPECT_EQ(fixture.second, errors) << fixture.first;
    // Findings about a file as a whole name it with its extension, so if neither extension
    // appears, no index or data file was faulted.
    EXPECT_EQ(std::string::npos, run.out.find(".cdx")) << run.out;
    EXPECT_EQ(std::string::npos, run.out.find(".dbf")) << run.out;
    EXPECT_EQ(before, Snapshot(scratch.path()));
  }
}

// A reader of --json gets a document even when there is nothing to check:
// the trouble is its one error; the message and status stay.
TEST(Check, JsonIsADocumentAlsoWhenItCannotCheck) {
  ScratchDir scratch;
  WriteFile(scratch / "file", "");
  std::filesystem::create_directories(scratch / "empty");
  // An existing directory without tables gives 1. A plain file, or a path that was never created,
  // gives 2.
  const std::pair<std::string, int> cases[] = {{"empty", 1}, {"file", 2}, {"absent", 2}};
  for (const auto& [dir, status] : cases) {
    SCOPED_TRACE(dir);
    Outcome run = RunOrvanel({"check", "--json", scratch / dir});
    EXPECT_EQ(status, run.status);
    // Only the two ends of the document are compared, because the problem text between them
    // differs from case to case.
    const std::string start =
        "[{\"severity\":\"error\",\"table\":null,\"record\":null,\"field\":null,\"problem\":\"";
    EXPECT_EQ(0u, run.out.find(start)) << run.out;
    const std::string end = "\",\"value\":null}]\n";
    // The size is tested first because the subtraction would wrap around on a shorter output, and
    // compare would then throw.
    EXPECT_TRUE(run.out.size() > end.size() &&
                run.out.compare(run.out.size() - end.size(), end.size(), end) == 0)
        << run.out;
    EXPECT_NE(std::string::npos, run.err.find("orvanel check: ")) << run.err;
  }
}

// On a sending side (Catalog/ or bin/ beside the catalog) packaging needs
// svclut.txt, so its absence is a warning there and nothing elsewhere.
TEST(Check, WarnsOfAMissingLookupFileOnASendingSide) {
  const std::pair<const char*, bool> cases[] = {{"", false}, {"Catalog", true}, {"bin", true}};
  for (const auto& [sibling, warned] : cases) {
    SCOPED_TRACE(sibling);
    // A fresh directory for each case, so that a sibling made for one is not there in the next.
    ScratchDir scratch;
    std::filesystem::create_directories(scratch / "root");
    // The catalog lies one level down, so that the sibling directory can be placed beside it
    // within the scratch directory.
    CreateFrom(ExampleWith("", ""), scratch / "root/db", scratch.path());
    std::filesystem::remove(scratch / "root/db/svclut.txt");
    if (*sibling != '\0')
      std::filesystem::create_directories(scratch / ("root/" + std::string(sibling)));
    Outcome run = RunOrvanel({"check", scratch / "root/db"});
    EXPECT_EQ(0, run.status) << run.err;
    // Comparing two truth values checks both ways: the warning must appear where it is due and
    // must be absent where it is not.
    EXPECT_EQ(warned, run.out.find("warning: svclut.txt: svclut.txt: No such file or directory") !=
                          std::string::npos)
        << run.out;
  }
}

TEST(Check, DirectoryWithoutACatalog) {
  ScratchDir scratch;
  // Serves two cases: a lookup file alone does not make a directory a catalog, and the same file
  // is then given as an argument that is no directory.
  WriteFile(scratch / "svclut.txt", "");
  EXPECT_TRUE(FailsWith(RunOrvanel({"check", scratch.path()}), 1, "no catalog here"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"check", scratch / "svclut.txt"}), 2, "not a directory"));
  EXPECT_TRUE(
      FailsWith(RunOrvanel({"check", scratch / "absent"}), 2, "absent: No such file or directory"));
  EXPECT_TRUE(FailsWith(RunOrvanel({"check"}), 2, "the argument DIR is missing"));
}

}  // namespace
}  // namespace orvanel_test
