// repair: what a killed writer leaves mended by the tables' writer, then a
// clean check; nothing else changed, and nothing at all under a writer.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "catalog/catalog_layout.h"
#include "orvanel/CXCatalog.h"
#include "orvanel_run.h"
#include "support/test_support.h"
#include "table_bytes.h"
#include "table_writer.h"

namespace orvanel_test {
namespace fs = std::filesystem;
namespace {

// Damages a catalog built from the example description and pins down what the repair command
// mends, what it refuses and what it leaves alone. The fixture creates the catalog for each test
// and keeps its bytes in sound_. A typical test then spoils one table or index on disk, runs
// repair, and compares exit status, messages and a new snapshot with that baseline. Where repair's
// words must agree with check's, check has to run first, since a successful repair removes the
// findings it would print.
class Repair : public ::testing::Test {
 protected:
  // The snapshot is taken only after creation succeeded. A fatal failure here keeps the test body
  // from running, so no test works on a missing catalog.
  void SetUp() override {
    Outcome run = RunOrvanel({"create", "--db", db(), ExamplesDir() + "/catalog.json"});
    ASSERT_EQ(0, run.status) << run.err;
    sound_ = Snapshot(db());
  }
  std::string db() const { return scratch_ / "db"; }

  // After the repair, check finds nothing at all.
  void ExpectCleanCheck() {
    // The output is compared as well as the status because warnings alone leave a plain check at
    // status 0.
    Outcome check = RunOrvanel({"check", "--strict", db()});
    EXPECT_EQ(0, check.status) << check.out;
    EXPECT_EQ("", check.out);
  }

  // Puts the sound catalog back.
  void Restore() {
    // Brings back changed and deleted files alike, as each is written whole from the snapshot. It
    // does not remove a file that has been added since.
    for (const auto& file : sound_) WriteFile(db() + "/" + file.first, file.second);
  }

  ScratchDir scratch_;
  // File name to whole contents, as SetUp found them. Looking up a name that is absent yields an
  // empty string, so a lost file shows as a difference.
  std::map<std::string, std::string> sound_;
};

// Each line repair printed ("TABLE: what it did") names, in the same words
// and counts, a finding check printed for that table ("error: TABLE: the
// index FILE: finding"), and repair printed something for a table exactly
// when check found something there.
::testing::AssertionResult RepairNamesChecksFindings(const std::string& check,
                                                     const std::string& repair) {
  std::map<std::string, std::vector<std::string>> found;  // table -> findings
  for (const std::string& line : Lines(check)) {
    const size_t colon = line.find(": ");
    // A finding needs two separators, one after the severity and one after the table. Lines with
    // fewer are passed over.
    if (colon == std::string::npos || line.find(": ", colon + 2) == std::string::npos) continue;
    const size_t table_end = line.find(": ", colon + 2);
    const std::string table = line.substr(colon + 2, table_end - colon - 2);
    std::string text = line.substr(table_end + 2);
    const size_t file_end = text.find(": ");
    // Strips the file's name, which repair does not have to repeat: "the data file BRDC0012.dbf:
    // 36 bytes past the header's count (an unfinished commit)" is kept from "36 bytes" on.
    if (text.rfind("the ", 0) == 0 && file_end != std::string::npos)
      text = text.substr(file_end + 2);
    found[table].push_back(text);
  }
  std::map<std::string, int> repaired;
  for (const std::string& line : Lines(repair)) {
    const std::string table = line.substr(0, line.find(": "));
    ++repaired[table];
    bool named = false;
    // For a table check never mentioned, found[table] creates an empty list, so named stays false
    // and the function returns at once. The loop further down therefore meets only lists with at
    // least one finding and may read t.second[0].
    for (const std::string& f : found[table]) named = named || line.find(f) != std::string::npos;
    if (!named) return ::testing::AssertionFailure() << "check did not report: " << line;
  }
  for (const auto& t : found) {
    // Only plain table names such as BRDC0012 have eight characters. A finding about a record,
    // keyed as "DPAT0012, record 1, field ID", is not held against repair here.
    if (t.first.size() == 8 && repaired[t.first] == 0) {
      return ::testing::AssertionFailure()
             << "repair did not mend " << t.first << ": " << t.second[0];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Repair, EveryDamageToAnyTablesIndexIsRebuiltWithTheLayoutsTag) {
  // One way to spoil an index file. spoil gets the path of the index and the tag as it is written
  // in there; only the renaming uses the tag.
  struct Damage {
    const char* what;
    std::function<void(const std::string& cdx, const std::string& tag)> spoil;
  };
  // Makes a damage that inverts one byte. A small offset counts from the front and must lie within
  // the file; one near SIZE_MAX counts from the end.
  auto flip = [](size_t at) {
    return [at](const std::string& cdx, const std::string&) {
      std::string bytes = ReadFile(cdx);
      // SIZE_MAX gives the last byte, size - 1, and SIZE_MAX - 500 gives size - 501.
      const size_t where = at < bytes.size() ? at : bytes.size() - (SIZE_MAX - at) - 1;
      // Inverting all eight bits changes the byte whatever it held, so the damage can't turn out
      // to be none.
      Overwrite(cdx, where, std::string(1, static_cast<char>(bytes[where] ^ 0xFF)));
    };
  };
  const std::vector<Damage> damages = {
      {"missing", [](const std::string& cdx, const std::string&) { std::remove(cdx.c_str()); }},
      {"empty", [](const std::string& cdx, const std::string&) { WriteFile(cdx, ""); }},
      {"cut to half",
       [](const std::string& cdx, const std::string&) {
         WriteFile(cdx, ReadFile(cdx).substr(0, ReadFile(cdx).size() / 2));
       }},
      {"cut to its header",
       [](const std::string& cdx, const std::string&) {
         WriteFile(cdx, ReadFile(cdx).substr(0, 1024));
       }},
      {"byte 0 flipped", flip(0)},
      {"byte 12 flipped", flip(12)},
      {"byte 1024 flipped", flip(1024)},
      {"byte 1535 flipped (the tag's name)", flip(1535)},
      {"byte 1548 flipped", flip(1548)},
      {"byte 2050 flipped (a key)", flip(2050)},
      {"a byte of the last page flipped", flip(SIZE_MAX - 500)},
      {"the last byte flipped", flip(SIZE_MAX)},
      {"the tag renamed",
       [](const std::string& cdx, const std::string& tag) {
         std::string bytes = ReadFile(cdx);
         // The assertion leaves only this lambda, not the test: the failure is recorded and the
         // loop goes on with the index unspoiled.
         const size_t at = bytes.find(tag);
         ASSERT_NE(std::string::npos, at);
         // Overwrites just the last letter of the name, so the file keeps its length and
         // everything after the name stays in place.
         Overwrite(cdx, at + tag.size() - 1, "Q");
       }},
  };
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    // The example catalog is that of server 0x12, hence the 0012 that ends each of its table
    // names.
    const std::string table = orvanel::CatalogTableLayout(t).prefix + std::string("0012");
    std::string tag = orvanel::CatalogTableLayout(t).tag;
    // The index holds the tag in upper case and at most ten characters long, so the layout's tag
    // is brought to that form before it is searched for. The cast is needed because toupper is
    // undefined for negative char values.
    for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tag = tag.substr(0, 10);
    for (const Damage& d : damages) {
      SCOPED_TRACE(table + ": " + d.what);
      // Each damage starts from the sound catalog; otherwise one that was not mended would show up
      // in the cases after it.
      Restore();
      d.spoil(db() + "/" + table + ".cdx", tag);
      Outcome check = RunOrvanel({"check", db()});
      Outcome run = RunOrvanel({"repair", db()});
      EXPECT_EQ(0, run.status) << "index damage never fails a repair: " << run.err;
      EXPECT_EQ("", run.err);
      EXPECT_TRUE(RepairNamesChecksFindings(check.out, run.out)) << check.out << run.out;
      ExpectCleanCheck();
      // The rows are as they were, and the rebuilt index is the one the
      // catalog's own writer made, byte for byte.
      auto repaired = Snapshot(db());
      // Covers the data files too: mending an index must not touch even the header of its table.
      for (const auto& file : sound_) {
        EXPECT_TRUE(file.second == repaired[file.first]) << file.first << " differs";
      }
    }
  }
}

TEST_F(Repair, SoundCatalogIsLeftByteForByte) {
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ("", run.out);
  // Comparing the whole maps also catches a file added or removed, which a walk over the old names
  // would miss.
  EXPECT_EQ(sound_, Snapshot(db()));
}

// The boundary is two whole rows. With less than that past the header's count, the tail is taken
// for an unfinished commit and dropped; with two whole rows, they are counted in, provided they
// read as rows.
TEST_F(Repair, RowsPastTheCountOnEachSideOfTheBoundary) {
  const std::string table = db() + "/BRDC0012.dbf";
  const size_t record = RecordLength(table);
  const std::string sound = ReadFile(table);
  // Drops the end mark, the file's last byte, so that an appended tail follows the last counted
  // row directly.
  const std::string rows = sound.substr(0, sound.size() - 1);
  // A broadcaster row another writer added, its identifier its own.
  auto row = [&](int id) {
    // Copies the last row and puts in another identifier. Byte 0 is the deletion flag and the next
    // five hold the number right-aligned, so 7 becomes four blanks and a 7. An id of more than
    // five digits would make the padding length wrap around.
    std::string r = rows.substr(rows.size() - record);
    const std::string text = std::to_string(id);
    r.replace(1, 5, std::string(5 - text.size(), ' ') + text);
    return r;
  };
  // A row here is 36 bytes. One row with the end mark after it is reported as 36, the mark not
  // counted, and one row with 20 bytes of the next as 56.
  const struct {
    const char* what;
    std::string tail;
    int status;           // repair's
    const char* check;    // check's line, which repair's names
    int rows_counted_in;  // broadcasters added
  } cases[] = {
      {"one row, the end mark after it", row(7) + "\x1a", 0,
       "warning: BRDC0012: the data file BRDC0012.dbf: 36 bytes past the header's count (an "
       "unfinished commit)",
       0},
      {"one row and part of another", row(7) + row(8).substr(0, 20), 0,
       "warning: BRDC0012: the data file BRDC0012.dbf: 56 bytes past the header's count (an "
       "unfinished commit)",
       0},
      {"two whole rows", row(7) + row(8) + "\x1a", 0,
       "error: BRDC0012: the data file BRDC0012.dbf: 2 whole rows past the header's count", 2},
      {"two whole rows and part of a third", row(7) + row(8) + row(9).substr(0, 4), 0,
       "error: BRDC0012: the data file BRDC0012.dbf: 2 whole rows past the header's count", 2},
      {"two whole rows, one flagged neither blank nor *", row(7) + "#" + row(8).substr(1) + "\x1a",
       1, "error: BRDC0012: the data file BRDC0012.dbf: 2 whole rows past the header's count", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    WriteFile(table, rows + c.tail);
    auto before = Snapshot(db());
    Outcome check = RunOrvanel({"check", db()});
    EXPECT_NE(std::string::npos, check.out.find(c.check)) << check.out;
    // The expected line's severity decides the status: check exits with 1 for an "error:" line and
    // 0 for a "warning:" one.
    EXPECT_EQ(c.check[0] == 'e' ? 1 : 0, check.status);
    Outcome run = RunOrvanel({"repair", db()});
    EXPECT_EQ(c.status, run.status) << run.err;
    // One unreadable row refuses the whole tail: the good row 7 before it is not counted in
    // either.
    if (c.status != 0) {
      EXPECT_NE(std::string::npos,
                run.err.find("BRDC0012 is damaged beyond what repair mends (BRDC0012.dbf: rows "
                             "past the header's count that do not read as rows of the table)"))
          << run.err;
      EXPECT_EQ(before, Snapshot(db())) << "a refused repair changes nothing";
      continue;
    }
    EXPECT_TRUE(RepairNamesChecksFindings(check.out, run.out)) << check.out << run.out;
    Outcome after = RunOrvanel({"check", db()});
    EXPECT_EQ(0, after.status) << after.out;
    // Other warnings may remain, so this asks only that the data file is no longer mentioned.
    EXPECT_EQ(std::string::npos, after.out.find("BRDC0012.dbf")) << after.out;
    // The old rows, those counted in and one end mark. With two added that is 73 bytes more than
    // rows; with none, the file has its original size again.
    EXPECT_EQ(rows.size() + c.rows_counted_in * record + 1, ReadFile(table).size());
  }
}

TEST_F(Repair, UnfinishedCommitIsDroppedAndTheTableIsAsBefore) {
  AppendUncommittedRow(db() + "/SVC_0012.dbf");
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  // Position 0 means that repair's output opens with this line, so no other table was reported
  // before it.
  EXPECT_EQ(0u, run.out.find("SVC_0012: dropped 300 bytes past the header's count")) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find("CAT_0012")) << run.out;
  ExpectCleanCheck();
  auto repaired = Snapshot(db());
  // The writer dates the header and counts the index's change: the rows are
  // what they were.
  EXPECT_EQ(sound_["SVC_0012.dbf"].size(), repaired["SVC_0012.dbf"].size());
  // The first 32 bytes hold the header's date and are left out. The field descriptors and all the
  // rows after them must be identical.
  EXPECT_EQ(sound_["SVC_0012.dbf"].substr(32), repaired["SVC_0012.dbf"].substr(32));
  EXPECT_EQ(sound_["CAT_0012.dbf"], repaired["CAT_0012.dbf"]);
}

TEST_F(Repair, DamagedIndexIsRebuilt) {
  const std::string index = db() + "/CAT_0012.cdx";
  // 500 bytes before the end falls within the last 512-byte page of the index.
  Overwrite(index, ReadFile(index).size() - 500, std::string(16, '\xff'));
  Outcome damaged = RunOrvanel({"check", db()});
  // Without this, a repair that did nothing could pass on damage that check does not see.
  ASSERT_EQ(1, damaged.status) << damaged.out;
  ASSERT_NE(std::string::npos, damaged.out.find("the index CAT_0012.cdx")) << damaged.out;
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0u, run.out.find("CAT_0012: ")) << run.out;
  ExpectCleanCheck();
  EXPECT_EQ(sound_["SVC_0012.dbf"], Snapshot(db())["SVC_0012.dbf"]);
}

// The damage is in one table and the writer holds another, which shows that a single table in use
// stops the repair of all of them.
TEST_F(Repair, TableInUseRefusesEverything) {
  AppendUncommittedRow(db() + "/SVC_0012.dbf");
  auto before = Snapshot(db());
  {
    // The inner block ends the writer's life before the directory is read again for the
    // comparison.
    TableWriter writer(db() + "/DPAT0012.dbf", 0x7FFFFFFE, 1);
    ASSERT_TRUE(writer.held());
    EXPECT_TRUE(FailsWith(RunOrvanel({"repair", db()}), 1,
                          "DPAT0012 is being written by another program; nothing repaired"));
  }
  EXPECT_EQ(before, Snapshot(db()));
}

TEST_F(Repair, AFileThatCannotBeWrittenIsNamedWithTheSystemsReason) {
  const std::string table = db() + "/BRDC0012.dbf";
  fs::permissions(table, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Permissions do not bind every user, root for one. If the file still opens for writing, the
  // failure under test can't be brought about, so the test is skipped.
  if (FILE* f = std::fopen(table.c_str(), "r+b")) {
    std::fclose(f);
    fs::permissions(table, fs::perms::owner_all);
    GTEST_SKIP() << "this user writes a file without write permission";
  }
  auto before = Snapshot(db());
  Outcome run = RunOrvanel({"repair", db()});
  // Write permission is given back before any expectation is checked, so the file is writable
  // again whatever the outcome.
  fs::permissions(table, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos,
            run.err.find("orvanel repair: BRDC0012 cannot be written (BRDC0012.dbf: permission "
                         "denied); not repaired"))
      << run.err;
  EXPECT_EQ(std::string::npos, run.err.find("of a kind")) << run.err;
  EXPECT_EQ(before, Snapshot(db()));
}

TEST_F(Repair, RowsLostAreNotMendedAndSaySo) {
  const std::string table = db() + "/BRDC0012.dbf";
  std::string file = ReadFile(table);
  // Cuts off the end mark and the last whole row while the header still counts that row. Its
  // contents are gone, so there is nothing to rebuild it from.
  WriteFile(table, file.substr(0, file.size() - 1 - RecordLength(table)));
  auto before = Snapshot(db());
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(1, run.status);
  EXPECT_NE(std::string::npos, run.err.find("BRDC0012 is damaged beyond what repair mends"))
      << run.err;
  EXPECT_EQ(before["BRDC0012.dbf"], Snapshot(db())["BRDC0012.dbf"]);
}

// A header one byte short would have every row read one byte off: check
// says the header is unsound, repair refuses the table and changes
// nothing, and the library does not open it.
TEST_F(Repair, AHeaderThatMisplacesTheRowsIsRefusedAndNothingChanges) {
  const std::string table = db() + "/CAT_0012.dbf";
  std::string file = ReadFile(table);
  // Byte 8 is the low byte of the header length, which is 32 for the header, 5 * 32 for the
  // descriptors and 1 for the terminator, 193 in all. Taking one off needs no borrow from byte 9.
  file[8] = static_cast<char>(file[8] - 1);  // 193 -> 192
  WriteFile(table, file);
  const std::string unsound =
      "CAT_0012.dbf: not a sound data file: its header is unsound: header length 192, but its 5 "
      "field descriptors have no terminator within it";
  Outcome check = RunOrvanel({"check", db()});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos, check.out.find("error: CAT_0012: the data file " + unsound))
      << check.out;
  auto before = Snapshot(db());
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("", run.out);
  EXPECT_NE(std::string::npos,
            run.err.find("orvanel repair: CAT_0012 is damaged beyond what repair mends "
                         "(CAT_0012.dbf: its header is unsound: header length 192, but its 5 "
                         "field descriptors have no terminator within it); not repaired"))
      << run.err;
  EXPECT_EQ(before, Snapshot(db()));
  CXCatalog catalog;
  catalog.SetCatalogPath(db().c_str());
  // OpenCatalog returns 1 when it succeeds, so any other value counts as the refusal.
  EXPECT_NE(1u, catalog.OpenCatalog());
}

// A number field that holds no number is not repair's to mend: it mends
// what it can (the index over it) and fails, naming what is left as check
// names it, so that a check after it finds nothing repair did not say.
TEST_F(Repair, DamageItDoesNotMendIsNamedAndFails) {
  const std::string table = db() + "/DPAT0012.dbf";
  // 32 bytes of header, three descriptors of 32 and the terminator make 129, where the first
  // record starts. One further on, past the deletion flag, is the ID field, whose five bytes are
  // replaced without shifting anything.
  const size_t header = 32 + 3 * 32 + 1;
  std::string file = ReadFile(table);
  file.replace(header + 1, 5, "  x1 ");
  WriteFile(table, file);
  Outcome run = RunOrvanel({"repair", db()});
  EXPECT_EQ(1, run.status) << run.out << run.err;
  EXPECT_NE(std::string::npos,
            run.err.find("orvanel repair: damage remains that repair does not mend: DPAT0012, "
                         "record 1, field ID: the field holds no number the catalog can read"))
      << run.err;
  Outcome check = RunOrvanel({"check", db()});
  EXPECT_EQ(1, check.status);
  EXPECT_NE(std::string::npos,
            check.out.find("error: DPAT0012, record 1, field ID: the field holds "
                           "no number the catalog can read"))
      << check.out;
}

}  // namespace
}  // namespace orvanel_test
