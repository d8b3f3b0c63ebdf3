// The store's checker finds what is wrong with a table's files without
// changing them, and its writer mends what it reports as mendable.

#include "xbase/table_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/system_error.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"
#include "xbase/table_tag.h"

namespace orvanel_test {
namespace {

using orvanel::TableFinding;

// 97 bytes: the fixed header, one 32-byte descriptor for each of the two fields, and the
// terminator. Row r, counted from 0, starts at kHeader + r * kRecord.
const size_t kHeader = 32 + 2 * 32 + 1;
// 16 bytes: deletion flag, ID and NAME. Byte 0 of a row is its flag and byte 5 the last digit of
// ID, so the damage at kHeader + 2 * kRecord + 5 turns the third row's ID from 3 into 8.
const size_t kRecord = 1 + 5 + 10;

// Whole file contents held in memory, so that a case can damage a copy and later compare it with
// what is on disk.
struct Files {
  std::string dbf, cdx;
};

// A sound table of `rows` rows: ID 1.. and a name.
Files SoundTable(const ScratchDir& dir, int rows) {
  // The row count is part of the name, so tables of different sizes can share one directory.
  const std::string name = dir / ("SOUND" + std::to_string(rows));
  CXDataBaseL db;
  EXPECT_TRUE(CreateTable(&db, name, {"ID:N:5", "NAME:C:10"}));
  for (int id = 1; id <= rows; ++id) {
    EXPECT_EQ(1u, db.AddRecord());
    EXPECT_EQ(1u, db.WriteField("ID", id));
    EXPECT_EQ(1u, db.WriteField("NAME", ("n" + std::to_string(id)).c_str()));
    // Each row is committed by itself before the next is added.
    EXPECT_NE(0u, db.PerformChanges());
  }
  // Closed before the files are read back, so that the bytes returned are those of a finished
  // table.
  db.CloseTable();
  return {ReadFile(name + ".dbf"), ReadFile(name + ".cdx")};
}

// Makes table `name` of `files`, without an index when files.cdx is empty.
void Install(const std::string& name, const Files& files) {
  WriteFile(name + ".dbf", files.dbf);
  // The same name is used for case after case. An index left by the previous case would otherwise
  // stand in for one that should be missing.
  std::remove((name + ".cdx").c_str());
  if (!files.cdx.empty()) WriteFile(name + ".cdx", files.cdx);
}

// One line for each finding, in the order given. It serves as a failure message and, in the
// handler test, as the form in which two lists of findings are compared.
std::string Describe(const std::vector<TableFinding>& findings) {
  std::string text;
  for (const TableFinding& f : findings) {
    text += (f.severity == TableFinding::kError ? "error " : "warning ") + f.file + ": " + f.text +
            "\n";
  }
  return text;
}

TEST(TableCheck, ReportsWhatIsWrongChangesNothingAndTheWriterMendsTheMendable) {
  ScratchDir dir;
  const Files sound = SoundTable(dir, 5);
  // Its index is sound in itself but has entries for four rows only; put beside the five-row data
  // file it gives the case of a missing row.
  const Files fewer = SoundTable(dir, 4);
  // Each case damages a copy of the sound table in one way and names the single finding that must
  // follow. Cutting 8 bytes, for instance, leaves 170 of the 178, while the five rows alone reach
  // to byte 177.
  const struct {
    const char* what;
    std::function<void(Files*)> damage;
    const char* file;  // ".dbf" or ".cdx"; "" when nothing is found
    TableFinding::Severity severity;
    const char* says;      // a part of the finding's text
    unsigned long repair;  // RepairTable's result
    // Cases that leave this out expect a repair; those with false expect the files to stay as they
    // are.
    bool mends = true;     // the repair changes something
  } cases[] = {
      {"sound", [](Files*) {}, "", TableFinding::kError, "", 0, false},
      // Engines read a table without one; our writer writes it.
      {"no end mark", [](Files* f) { f->dbf.pop_back(); }, ".dbf", TableFinding::kWarning,
       "no end mark after the last row", 0},
      {"last row cut short", [](Files* f) { f->dbf.resize(f->dbf.size() - 8); }, ".dbf",
       TableFinding::kError, "rows lost", 13, false},
      {"header unsound", [](Files* f) { f->dbf[0] = 0; }, ".dbf", TableFinding::kError,
       "not a sound data file", 13, false},
      // One byte past the count that is no end mark: a commit cut short.
      {"wrong end mark", [](Files* f) { f->dbf.back() = 'X'; }, ".dbf", TableFinding::kWarning,
       "1 byte past the header's count (an unfinished commit)", 0},
      {"an unfinished commit past the count",
       [](Files* f) {
         // The old end mark has to go first, or it would itself be the first byte past the count.
         f->dbf.pop_back();
         // One whole 16-byte row with a new end mark after it. The expected text says 16 bytes,
         // not 17, as the closing mark is not counted.
         f->dbf += " 99999extra     \x1a";
       },
       ".dbf", TableFinding::kWarning, "16 bytes past the header's count (an unfinished commit)",
       0},
      {"index missing", [](Files* f) { f->cdx.clear(); }, ".cdx", TableFinding::kError, "missing",
       0},
      {"index damaged", [](Files* f) { f->cdx.resize(700); }, ".cdx", TableFinding::kError,
       "not a sound", 0},
      {"a deleted row still in the index", [](Files* f) { f->dbf[kHeader + 2 * kRecord] = '*'; },
       ".cdx", TableFinding::kError, "deleted", 0},
      {"a row missing from the index", [&](Files* f) { f->cdx = fewer.cdx; }, ".cdx",
       TableFinding::kError, "4 entries for 5 rows", 0},
      {"a key that is not its row's", [](Files* f) { f->dbf[kHeader + 2 * kRecord + 5] = '8'; },
       ".cdx", TableFinding::kError, "key", 0},
  };
  const std::string name = dir / "T";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = sound;
    c.damage(&files);
    Install(name, files);
    // Taken after Install and before the check, so any file the check adds or removes shows up as
    // a difference.
    const std::vector<std::string> listing = ListDir(dir.path());

    std::vector<TableFinding> findings;
    // Damage is reported through the findings; the call itself succeeds even for an unsound header
    // or a missing index.
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings).code());
    EXPECT_TRUE(files.dbf == ReadFile(name + ".dbf")) << "the check changed the data file";
    // When the index is missing both sides must be empty; the listing below then shows that no
    // empty index file was created.
    EXPECT_TRUE(files.cdx == ReadFile(name + ".cdx")) << "the check changed the index";
    EXPECT_EQ(listing, ListDir(dir.path()));
    if (*c.file == '\0') {
      EXPECT_TRUE(findings.empty()) << Describe(findings);
    } else {
      // Fatal on purpose: the lines below, and the repair check further down, index findings[0].
      // It also demands that one kind of damage is not reported twice.
      ASSERT_EQ(1u, findings.size()) << Describe(findings);
      EXPECT_EQ(name + c.file, findings[0].file);
      EXPECT_EQ(c.severity, findings[0].severity);
      // Only a part of the text is compared, so the rest of the wording may change.
      EXPECT_NE(std::string::npos, findings[0].text.find(c.says)) << findings[0].text;
    }

    std::vector<std::string> repairs;
    // The repair works on the files as the check left them. Where it must refuse, the table
    // expects 13 and the files unchanged.
    EXPECT_EQ(c.repair, orvanel::RepairTable(name.c_str(), &repairs).code());
    if (!c.mends) {
      // Refused, or nothing to mend: left byte for byte.
      EXPECT_TRUE(repairs.empty());
      EXPECT_TRUE(files.dbf == ReadFile(name + ".dbf"));
      EXPECT_TRUE(files.cdx == ReadFile(name + ".cdx"));
      EXPECT_EQ(listing, ListDir(dir.path()));
      continue;
    }
    // The repair names the finding it mends, in the check's words.
    ASSERT_EQ(1u, repairs.size());
    EXPECT_NE(std::string::npos, repairs[0].find(findings[0].text)) << repairs[0];
    // Emptied so that what is judged next comes from the second check alone.
    findings.clear();
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings).code());
    EXPECT_TRUE(findings.empty()) << "after the repair:\n" << Describe(findings);
  }
}

// What an interrupted writer leaves, told as what it is and mended by the
// next writer, in the same words: a commit cut short after its key went
// in and before its count did (the state of a count lowered by one), and a
// page split cut short with a new leaf linked on one side only.
TEST(TableCheck, WhatAKilledWriterLeavesIsToldAsSuchAndRepairMendsIt) {
  ScratchDir dir;
  const Files six = SoundTable(dir, 6);
  // Enough rows for several leaves.
  const Files many = SoundTable(dir, 600);
  Files torn_commit = six;
  torn_commit.dbf[4] = 5;
  Files torn_split = many;
  // The first leaf that has a right neighbour loses its link to it.
  bool cut = false;
  for (size_t page = 1024; page + 512 <= torn_split.cdx.size() && !cut; page += 512) {
    const auto attributes = static_cast<unsigned char>(torn_split.cdx[page]);
    const std::string right = torn_split.cdx.substr(page + 8, 4);
    if ((attributes & 2) != 0 && right != std::string(4, '\xff')) {
      torn_split.cdx.replace(page + 8, 4, std::string(4, '\xff'));
      cut = true;
    }
  }
  ASSERT_TRUE(cut);
  const struct {
    const char* what;
    const Files& files;
    std::vector<std::string> findings;  // "error" or "warning", the file's extension, the text
    std::vector<std::string> repairs;
    uint32_t rows_after;
  } cases[] = {
      {"a commit cut short after its key",
       torn_commit,
       {"warning .dbf: 16 bytes past the header's count (an unfinished commit)",
        "warning .cdx: disagrees with the data file: an entry for record 6, past the header's "
        "count (an unfinished commit)"},
       {"dropped 16 bytes past the header's count (an unfinished commit)",
        "rebuilt the index (disagrees with the data file: an entry for record 6, past the "
        "header's count (an unfinished commit))"},
       5},
      {"a page split cut short",
       torn_split,
       {std::string("error .cdx: not a sound compact compound index: ") + orvanel::kTreeTorn},
       {std::string("rebuilt the index (not a sound compact compound index: ") +
        orvanel::kTreeTorn + ")"},
       600},
  };
  const std::string name = dir / "T";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Install(name, c.files);
    std::vector<TableFinding> findings;
    ASSERT_TRUE(orvanel::CheckTable(name.c_str(), &findings).ok());
    std::vector<std::string> told;
    for (const TableFinding& f : findings) {
      told.push_back(std::string(f.severity == TableFinding::kError ? "error " : "warning ") +
                     f.file.substr(f.file.size() - 4) + ": " + f.text);
    }
    EXPECT_EQ(c.findings, told);
    std::vector<std::string> repairs;
    ASSERT_TRUE(orvanel::RepairTable(name.c_str(), &repairs).ok());
    EXPECT_EQ(c.repairs, repairs);
    findings.clear();
    ASSERT_TRUE(orvanel::CheckTable(name.c_str(), &findings).ok());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    EXPECT_EQ(c.rows_after, WalkTable(name, {"ID"}).size());
  }
}

// Records what the check hands over, in the order it does.
class Recorder : public orvanel::TableCheckHandler {
 public:
  // One line for each call, so a single comparison of vectors covers the content, the number and
  // the order of the calls.
  std::vector<std::string> told;
  bool Fields(const orvanel::TableFile& table) override {
    told.push_back("fields " + std::to_string(table.fields().size()));
    return true;
  }
  void Index(const orvanel::IndexLayout& layout) override {
    told.push_back("index " + layout.tag.key);
  }
  void Record(uint32_t r, const char* record) override {
    // The length is given because a record is a run of kRecord bytes; reading up to a NUL would
    // depend on what follows it.
    told.push_back(std::to_string(r) + " " + std::string(record, kRecord));
  }
};

// The same files are checked twice, without and with a handler. The findings must be equal, and
// the recorder must hold just the expected calls.
TEST(TableCheck, HandsEveryRecordOnceInOrderOnlyWhenTheDataFileIsSound) {
  ScratchDir dir;
  const Files sound = SoundTable(dir, 3);
  const std::string name = dir / "T";
  const struct {
    const char* what;
    std::function<void(Files*)> damage;
    bool records;  // the records are handed over
  } cases[] = {
      {"sound", [](Files*) {}, true},
      // Deleted rows are records too; the index's disagreement is the
      // store's finding, the rows are still read.
      {"a deleted row still in the index", [](Files* f) { f->dbf[kHeader + kRecord] = '*'; }, true},
      {"index missing", [](Files* f) { f->cdx.clear(); }, true},
      {"wrong end mark", [](Files* f) { f->dbf.back() = 'X'; }, true},
      {"last row cut short", [](Files* f) { f->dbf.resize(f->dbf.size() - 8); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Files files = sound;
    c.damage(&files);
    Install(name, files);
    std::vector<TableFinding> alone;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &alone).code());
    Recorder recorder;
    std::vector<TableFinding> findings;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings, &recorder).code());
    EXPECT_EQ(Describe(alone), Describe(findings)) << "the handler changed the findings";
    // Stays empty when the last row is cut short: then not even Fields or Index may be called.
    std::vector<std::string> want;
    if (c.records) {
      want.push_back("fields 2");
      // With no index file there is no layout to hand over, but the records still follow.
      if (!files.cdx.empty()) want.push_back("index ID");
      for (uint32_t r = 0; r < 3; ++r) {
        // Cut from the damaged bytes, so a deleted row is expected with its '*' flag. Record
        // numbers here run from 0 to 2.
        want.push_back(std::to_string(r) + " " + files.dbf.substr(kHeader + r * kRecord, kRecord));
      }
    }
    EXPECT_EQ(want, recorder.told);
  }
}

TEST(TableCheck, APacksLeftoversAreWarnedOfAndRepairRemovesThem) {
  ScratchDir dir;
  const Files sound = SoundTable(dir, 3);
  const std::string name = dir / "T";
  // The repair in the first pass must remove its leftover; if it stayed, the second pass would
  // find two.
  for (const char* extension : {".dbf.tmp", ".cdx.tmp"}) {
    SCOPED_TRACE(extension);
    Install(name, sound);
    WriteFile(name + extension, "half a packed file");
    std::vector<TableFinding> findings;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings).code());
    ASSERT_EQ(1u, findings.size()) << Describe(findings);
    EXPECT_EQ(TableFinding::kWarning, findings[0].severity);
    // The text names the leftover without its directory, unlike the file member, which the first
    // test compares with the full path.
    EXPECT_EQ(std::string("a killed pack left T") + extension + " beside the table",
              findings[0].text);
    std::vector<std::string> repairs;
    ASSERT_EQ(0u, orvanel::RepairTable(name.c_str(), &repairs).code());
    ASSERT_EQ(1u, repairs.size());
    EXPECT_NE(std::string::npos, repairs[0].find(findings[0].text)) << repairs[0];
    EXPECT_FALSE(FileExists(name + extension));
    findings.clear();
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &findings).code());
    EXPECT_TRUE(findings.empty()) << Describe(findings);
  }
}

TEST(TableCheck, AMissingDataFileIsTheChecksFailure) {
  ScratchDir dir;
  std::vector<TableFinding> findings;
  EXPECT_EQ(orvanel::system_error::kFileNotFound,
            orvanel::CheckTable((dir / "NONE").c_str(), &findings).code());
  EXPECT_TRUE(findings.empty());
  std::vector<std::string> repairs;
  EXPECT_EQ(orvanel::system_error::kFileNotFound,
            orvanel::RepairTable((dir / "NONE").c_str(), &repairs).code());
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

}  // namespace
}  // namespace orvanel_test
