/*
 * Builds small ZIP archives in memory, runs the extractor over them into scratch directories and
 * compares what lands on disk. A good catalog has eight files in a fixed order, and the tests pick
 * entries by index: 0 is CAT_0012.dbf, 5 is BRDC0012.cdx and 7 is the last. The refusal tests look
 * at the message and at the target directory, which must stay empty. Single faults come from a
 * table: each case patches a newly built archive through the offsets kept in its TestZip, and one
 * shared test body then extracts it.
 */
#include "sfx/extract.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "extract_helper.h"
#include "support/test_support.h"
#include "test_zip_helper.h"

namespace orvanel_test {
namespace {

// A catalog whose files take both methods and both sizes of note.
std::vector<TestEntry> SampleEntries() {
  std::vector<TestEntry> entries =
      CatalogWith("CAT_0012.dbf", std::string(5000, ' ') + "records", true);
  // The index and the name must go together: slot 2 has to stay SVC_0012.dbf and slot 4
  // BRDC0012.dbf, or the set would lack a table and be refused as no whole catalog.
  entries[2] = {"SVC_0012.dbf", NoiseBytes(3000, 1), false};
  entries[4] = {"BRDC0012.dbf", "", false};
  return entries;
}

TEST(ExtractTest, WritesEveryEntryByteForByte) {
  ScratchDir dir;
  const TestZip zip = BuildTestZip(SampleEntries());
  const ExtractOutcome r = Extract(zip.bytes, dir.path());
  ASSERT_TRUE(r.ok) << r.message;
  for (const TestEntry& e : SampleEntries()) {
    EXPECT_EQ(ReadFile(dir / e.name), e.data) << e.name;
  }
  // An empty BRDC0012.dbf has no bytes to compare, so this list is what shows that it was made.
  // The vectors are compared in order, so the names here must stay sorted.
  EXPECT_EQ(
      ListDir(dir.path()),
      (std::vector<std::string>{"BRDC0012.cdx", "BRDC0012.dbf", "CAT_0012.cdx", "CAT_0012.dbf",
                                "DPAT0012.cdx", "DPAT0012.dbf", "SVC_0012.cdx", "SVC_0012.dbf"}));
}

// Names in any letter case, as a receiver's directory search finds them,
// are extracted as they are spelt.
TEST(ExtractTest, TakesTheNamesInAnyCase) {
  ScratchDir dir;
  std::vector<TestEntry> entries = CatalogEntries("01a2");
  // The letter in the number changes case too, 01A2 against 01a2 in the other names, so the files
  // must be matched as one set without regard to case.
  entries[0].name = "cat_01A2.DBF";
  entries[7].name = "Dpat01a2.Cdx";
  const ExtractOutcome r = Extract(BuildTestZip(entries).bytes, dir.path());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(ReadFile(dir / "cat_01A2.DBF"), entries[0].data);
  EXPECT_EQ(ReadFile(dir / "Dpat01a2.Cdx"), entries[7].data);
}

TEST(ExtractTest, ReplacesFilesAlreadyThere) {
  ScratchDir dir;
  // The old file has 41 bytes and the new one 3. Writing over it without cutting it short would
  // leave 38 old bytes behind, which the comparison below would show.
  WriteFile(dir / "CAT_0012.dbf", "old contents that are longer than the new");
  const ExtractOutcome r =
      Extract(BuildTestZip(CatalogWith("CAT_0012.dbf", "new")).bytes, dir.path());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(ReadFile(dir / "CAT_0012.dbf"), "new");
}

TEST(ExtractTest, FindsArchiveBehindUnadjustedProgram) {
  // A program glued in front without moving the archive's offsets, as a
  // plain "cat stub archive > exe" gives.
  ScratchDir dir;
  // The offsets stored in the archive are now 7777 too small. The extractor has to work out that
  // shift itself, since nothing in the file states it.
  const std::string bytes =
      NoiseBytes(7777, 2) + BuildTestZip(CatalogWith("SVC_0012.cdx", "x")).bytes;
  const ExtractOutcome r = Extract(bytes, dir.path());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(ReadFile(dir / "SVC_0012.cdx"), "x");
}

TEST(ExtractTest, ArchiveWithoutEveryTableIsRefused) {
  ScratchDir dir;
  // With no entries there is no catalog number to go by, so the message can give just the start of
  // the missing name, CAT_. In the second half the other seven files supply 0012 and the full name
  // appears.
  ExtractOutcome r = Extract(BuildTestZip({}).bytes, dir.path());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("not a whole catalog: the package holds no CAT_"), std::string::npos)
      << r.message;
  std::vector<TestEntry> seven = CatalogEntries();
  // Index 5 is BRDC0012.cdx, the file the message below has to name.
  seven.erase(seven.begin() + 5);
  r = Extract(BuildTestZip(seven).bytes, dir.path());
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("the package holds no BRDC0012.cdx (the broadcaster table's index); "
                           "nothing was extracted"),
            std::string::npos)
      << r.message;
  // Checked once for both attempts, as they share the directory.
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// Hostile names: refused, and nothing at all is written, not even the
// harmless entry in front of the hostile one.
TEST(ExtractTest, RefusesEscapingNamesAndWritesNothing) {
  // The list mixes parent steps with either slash, absolute paths, drive prefixes and a Windows
  // device name. They must be refused on whichever system the test runs, although a backslash or a
  // colon is an ordinary character in a Linux file name.
  for (const char* name : {"../x", "/abs", "C:\\x", "a/../../x", "..\\x", "a\\..\\..\\x", "C:x",
                           "./../x", "sub/../../x", "NUL"}) {
    // The target sits one level down so that an escape has somewhere visible to land: "a/../../x"
    // goes down one level and up two, which ends in the outer directory, where the second listing
    // would find it.
    ScratchDir outer;
    const std::string target = outer / "target";
    ASSERT_TRUE(orvanel_test::FileExists(outer.path()));
    std::filesystem::create_directory(target);
    std::vector<TestEntry> entries = CatalogEntries();
    // The hostile entry comes ninth, after a whole catalog, so the refusal cannot be put down to a
    // missing table.
    entries.push_back({name, "escaped!"});
    const TestZip zip = BuildTestZip(entries);
    const ExtractOutcome r = Extract(zip.bytes, target);
    EXPECT_FALSE(r.ok) << name;
    EXPECT_NE(r.message.find("refusing entry \"" + std::string(name) + "\""), std::string::npos)
        << r.message;
    EXPECT_TRUE(ListDir(target).empty()) << name;
    EXPECT_EQ(ListDir(outer.path()), std::vector<std::string>{"target"}) << name;
  }
  // An absolute path would land outside both listed directories, so it needs its own check.
  EXPECT_FALSE(FileExists("/abs"));
}

TEST(ExtractTest, RefusesEveryTruncationAndWritesNothing) {
  ScratchDir dir;
  const TestZip zip = BuildTestZip(SampleEntries());
  // Runs from the empty file up to one byte short of the whole archive. The directory is shared by
  // all lengths, and the fatal assertions stop at the first failure, so a stray file is reported
  // with the length that caused it.
  for (size_t len = 0; len < zip.bytes.size(); ++len) {
    const ExtractOutcome r = Extract(zip.bytes.substr(0, len), dir.path());
    ASSERT_FALSE(r.ok) << "truncated to " << len;
    EXPECT_FALSE(r.message.empty());
    ASSERT_TRUE(ListDir(dir.path()).empty()) << "truncated to " << len;
  }
}

// One fault and the error it must give. The text is matched as a substring, so it should be
// specific enough to tell this refusal from the others.
struct DamageCase {
  const char* what;
  // Edits the archive in place. Overwriting bytes keeps the TestZip offsets valid; inserting or
  // removing some would shift whatever lies behind them.
  std::function<void(TestZip*)> damage;
  const char* message;  // expected part of the error
};

// GoogleTest finds this by argument type, so it must stay in the namespace of DamageCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.what; }

class ExtractDamageTest : public ::testing::TestWithParam<DamageCase> {};

// Entry 0 is deflated ("CAT_0012.dbf"), entry 1 stored ("CAT_0012.cdx").
TestZip DamageSubject() {
  // The contents are 20000 + 3 = 20003 bytes long. The cases below depend on that number: one
  // expects it in its message, and another declares 20004, a single byte too many.
  std::vector<TestEntry> entries = CatalogWith("CAT_0012.dbf", std::string(20000, 'a') + "end");
  // Stored, so both of its sizes are 100; the case that declares 99 makes them differ.
  entries[1] = {"CAT_0012.cdx", NoiseBytes(100, 3), false};
  return BuildTestZip(entries);
}

TEST_P(ExtractDamageTest, RefusesAndWritesNothing) {
  ScratchDir dir;
  TestZip zip = DamageSubject();
  GetParam().damage(&zip);
  const ExtractOutcome r = Extract(zip.bytes, dir.path());
  EXPECT_FALSE(r.ok);
  // Checking the text proves that the intended check refused the archive, and not some other one
  // that the same damage happened to trip.
  EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
  // This also holds for faults in the data of entry 1, such as the bad CRC, where the good entry 0
  // comes first and still may not remain.
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// Offsets inside the records (see the ZIP layout): central header +20
// compressed size, +24 uncompressed size, +16 CRC, +42 local header offset;
// local header +8 method, +26 name length; end record +8/+10 counts, +12
// directory size, +16 directory offset.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractDamageTest,
    ::testing::Values(
        DamageCase{"compressed size too large",
                   [](TestZip* z) {
                     // Five bytes more make the data of entry 0 reach into the local header of
                     // entry 1, which is why the message names entry 1.
                     z->Set32(z->entries[0].central_header + 20,
                              z->Get32(z->entries[0].central_header + 20) + 5);
                   },
                   "\"CAT_0012.cdx\" overlaps the entry before it"},
        DamageCase{"compressed size too small",
                   [](TestZip* z) {
                     // A shorter size overlaps nothing, so the layout is sound and the fault shows
                     // up when the deflate stream stops before its end.
                     z->Set32(z->entries[0].central_header + 20,
                              z->Get32(z->entries[0].central_header + 20) - 5);
                   },
                   "ends too early"},
        DamageCase{"compressed size past the archive",
                   [](TestZip* z) { z->Set32(z->entries[0].central_header + 20, 0x7FFFFFFF); },
                   "compressed bytes are more than 20003 bytes ever need"},
        DamageCase{"last entry's data past the archive",
                   [](TestZip* z) {
                     // Both sizes grow by the same five bytes, so comparing one with the other
                     // finds nothing odd. What remains wrong is that the data now runs into the
                     // central directory.
                     z->Set32(z->entries[7].central_header + 20,
                              z->Get32(z->entries[7].central_header + 20) + 5);
                     z->Set32(z->entries[7].central_header + 24,
                              z->Get32(z->entries[7].central_header + 24) + 5);
                   },
                   "runs past the end of the archive"},
        DamageCase{"uncompressed size too large",
                   [](TestZip* z) { z->Set32(z->entries[0].central_header + 24, 20004); },
                   "holds less data than its declared size"},
        DamageCase{"uncompressed size too small",
                   [](TestZip* z) { z->Set32(z->entries[0].central_header + 24, 100); },
                   "holds more data than its declared size"},
        DamageCase{"stored sizes differ",
                   [](TestZip* z) { z->Set32(z->entries[1].central_header + 24, 99); },
                   "is stored with two different sizes"},
        DamageCase{"bad CRC",
                   [](TestZip* z) {
                     // Flipping one bit gives a wrong value whatever the right CRC is.
                     z->Set32(z->entries[1].central_header + 16,
                              z->Get32(z->entries[1].central_header + 16) ^ 1);
                   },
                   "fails its CRC check"},
        DamageCase{"corrupt deflate stream",
                   [](TestZip* z) {
                     // A deflate block starts with a last-block bit and two type bits. With all of
                     // them set the type is 3, which the format does not allow, so decoding fails
                     // at the first block.
                     for (size_t i = 0; i < 8; ++i) z->bytes[z->entries[0].data + i] = '\xff';
                   },
                   "entry \"CAT_0012.dbf\""},
        DamageCase{"directory offset past the file",
                   [](TestZip* z) { z->Set32(z->end_record + 16, 0x10000000); },
                   "central directory lies outside the file"},
        DamageCase{"directory size past the file",
                   [](TestZip* z) { z->Set32(z->end_record + 12, 0x10000000); },
                   "central directory lies outside the file"},
        DamageCase{"directory size too small",
                   [](TestZip* z) {
                     // Size and offset change by ten in opposite directions, so their sum still
                     // meets the end record. With the size alone changed, the gap could pass for
                     // ten bytes put in front of the archive. Reading now starts ten bytes into
                     // the first header, where there is no signature.
                     z->Set32(z->end_record + 12, z->Get32(z->end_record + 12) - 10);
                     z->Set32(z->end_record + 16, z->Get32(z->end_record + 16) + 10);
                   },
                   "central directory entry 1 is missing or broken"},
        DamageCase{"more entries announced than present",
                   [](TestZip* z) {
                     // Both counts change together so that they agree with each other and the
                     // missing ninth header is the fault that is found.
                     z->Set16(z->end_record + 8, 9);
                     z->Set16(z->end_record + 10, 9);
                   },
                   "central directory entry 9 is missing"},
        DamageCase{"fewer entries announced than present",
                   [](TestZip* z) {
                     // One header is read and seven are left over, so the declared directory size
                     // is larger than what was used.
                     z->Set16(z->end_record + 8, 1);
                     z->Set16(z->end_record + 10, 1);
                   },
                   "size does not match its entries"},
        DamageCase{"split over disks", [](TestZip* z) { z->Set16(z->end_record + 4, 1); },
                   "several disks"},
        DamageCase{"64-bit form announced",
                   [](TestZip* z) { z->Set32(z->entries[0].central_header + 24, 0xFFFFFFFF); },
                   "64-bit ZIP form"},
        DamageCase{"local header offset inside the directory",
                   [](TestZip* z) {
                     // The start of the directory is the first offset that no longer lies in front
                     // of it, so this tests the limit itself.
                     z->Set32(z->entries[1].central_header + 42,
                              static_cast<uint32_t>(z->directory));
                   },
                   "points outside the archive"},
        DamageCase{"local header offset at no header",
                   [](TestZip* z) { z->Set32(z->entries[0].central_header + 42, 7); },
                   "no local header for entry \"CAT_0012.dbf\""},
        DamageCase{"local name differs",
                   [](TestZip* z) { z->bytes[z->entries[1].local_header + 30] = 'S'; },
                   "disagree on its name"},
        DamageCase{"local method differs",
                   [](TestZip* z) { z->Set16(z->entries[1].local_header + 8, 8); },
                   "disagree on its compression method"},
        DamageCase{"unsupported method",
                   [](TestZip* z) {
                     // Local and central header get the same method, or the archive would be
                     // refused for their disagreement, as in the case above.
                     z->Set16(z->entries[1].local_header + 8, 12);
                     z->Set16(z->entries[1].central_header + 10, 12);
                   },
                   "compression method 12"},
        DamageCase{"encrypted", [](TestZip* z) { z->Set16(z->entries[1].central_header + 8, 1); },
                   "is encrypted"},
        DamageCase{"bytes after the end record", [](TestZip* z) { z->bytes += "trailing"; },
                   "no end of central directory record"},
        DamageCase{"comment length past the end",
                   [](TestZip* z) { z->Set16(z->end_record + 20, 5); },
                   "no end of central directory record"}));

}  // namespace
}  // namespace orvanel_test
