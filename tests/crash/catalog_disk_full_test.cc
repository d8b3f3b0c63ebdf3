// A catalog on a disk that fills up or turns read-only: Add, CreateCatalog
// and CompressCatalog give failure results, every row added before is
// still there, and the catalog takes rows again once there is room. Posix
// only (a privately mounted tmpfs; skipped where mounting is not allowed).

#ifndef _WIN32

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "crash/catalog_check_helper.h"
#include "crash/catalog_rows_helper.h"
#include "crash/scratch_mount_helper.h"
#include "orvanel/Orvanel.h"
#include "support/catalog_records.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

// Adds rows of the four kinds in turn from row `first` on until the disk
// is full: a few rounds in which every kind failed. Returns false when the
// disk never filled.
bool FillUntilFull(CXCatalog* catalog, unsigned first, Committed* committed) {
  int failing_rounds = 0;
  for (unsigned n = first; n < first + 20000; ++n) {
    if (AddRound(catalog, n, committed) == kRowKinds && ++failing_rounds == 3) return true;
  }
  return false;
}

class CatalogDiskFull : public ::testing::TestWithParam<size_t> {};

TEST_P(CatalogDiskFull, AddFailsClearlyKeepsCommittedRowsAndRecovers) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), GetParam(), &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  const std::string dir = scratch.path();

  Committed committed;
  {
    InDirectory in(dir);
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    catalog.SetDBPath(dir.c_str());
    ASSERT_NE(catalog.CreateCatalog(), 0u);
    ASSERT_TRUE(FillUntilFull(&catalog, 1, &committed)) << "the disk never filled";
  }
  ASSERT_FALSE(committed.empty());
  ExpectHolds(dir, committed);

  // With room again, the catalog that was full takes rows.
  ASSERT_TRUE(disk->Resize(8 << 20));
  ASSERT_NO_FATAL_FAILURE(ReopenAndAddRound(dir, 30000, &committed));
  ExpectHolds(dir, committed);
}

// Small disks fill while the tables are one page; larger ones after index
// pages split.
INSTANTIATE_TEST_SUITE_P(Sizes, CatalogDiskFull,
                         ::testing::Values(48 << 10, 64 << 10, 96 << 10, 160 << 10, 320 << 10));

TEST(CatalogDiskFull, CreateCatalogOnAFullDiskFails) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 64 << 10, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  FillDisk(scratch.path(), "filler");
  InDirectory in(scratch.path());
  CXCatalog catalog;
  catalog.SetServerID(0x12);
  catalog.SetDBPath(scratch.path().c_str());
  EXPECT_EQ(catalog.CreateCatalog(), 0u);
  EXPECT_EQ(AddRow(&catalog, kService, 1), 0u);
}

TEST(CatalogReadOnlyDisk, OpensAndWalksRefusesChangesAndLosesNothing) {
  ScratchDir scratch;
  std::string why_not;
  std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(scratch.path(), 4 << 20, &why_not);
  if (!disk) GTEST_SKIP() << why_not;
  // A catalog root on the disk: tables and lookup file in db, outputs in
  // Catalog.
  const std::string db = scratch / "db";
  fs::create_directories(db);
  fs::create_directories(scratch / "Catalog");

  Committed committed;
  {
    InDirectory in(db);
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    catalog.SetDBPath(db.c_str());
    ASSERT_NE(catalog.CreateCatalog(), 0u);
    for (unsigned n = 1; n <= 40; ++n) {
      for (int k = 0; k < kRowKinds; ++k) {
        ASSERT_EQ(AddRow(&catalog, static_cast<RowKind>(k), n), 1u);
        committed[static_cast<RowKind>(k)].push_back(n);
      }
    }
  }
  const std::vector<std::string> names = ListDir(db);
  std::map<std::string, std::string> files;
  for (const std::string& name : names) files[name] = ReadFile(db + "/" + name);

  ASSERT_TRUE(disk->SetReadOnly(true));
  ExpectHolds(db, committed);
  {
    // Packaging leaves the catalog path current; the test goes on where it
    // was.
    InDirectory stay(fs::current_path().string());
    CXCatalog catalog;
    catalog.SetCatalogPath(db.c_str());
    catalog.SetDBPath(db.c_str());
    catalog.SetWorkingPath((scratch / "work").c_str());
    ASSERT_EQ(catalog.OpenCatalog(), 1u);
    for (int k = 0; k < kRowKinds; ++k) {
      EXPECT_EQ(AddRow(&catalog, static_cast<RowKind>(k), 41), 0u) << kRowTables[k];
    }
    EXPECT_EQ(catalog.GetLastError(nullptr, 0), CXCatalog::CAT_UNABLE_TO_ADD_OBJECT);
    // The first thing packaging writes is the lookup file's copy in
    // Catalog.
    char message[512];
    EXPECT_EQ(catalog.CompressCatalog(message, sizeof message), CXCatalog::CCE_COPY_FAILED);
    EXPECT_NE(std::string(message).find("svclut.txt"), std::string::npos) << message;
  }
  {
    InDirectory in(db);
    CXCatalog catalog;
    catalog.SetServerID(0x34);
    EXPECT_EQ(catalog.CreateCatalog(), 0u);
  }
  EXPECT_EQ(ListDir(db), names);
  for (const std::string& name : names) {
    EXPECT_EQ(ReadFile(db + "/" + name), files[name]) << name << " changed";
  }
  EXPECT_EQ(ListDir(scratch / "Catalog"), std::vector<std::string>());

  ASSERT_TRUE(disk->SetReadOnly(false));
  ASSERT_NO_FATAL_FAILURE(ReopenAndAddRound(db, 41, &committed));
  ExpectHolds(db, committed);
}

// Lookup lines that cannot reach svclut.txt on a disk that filled up or
// turned read-only are not shipped silently: packaging refuses, as the
// failed copy of the lookup file with the system's code, before it touches
// anything, and keeps refusing until the lookup file begins anew. Lines
// that were only held back by a full disk reach the file once there is
// room again before packaging.
TEST(CatalogLookupFileOnADiskInTrouble, PackagingRefusesWhileLinesAreMissing) {
  enum Trouble { kFull, kReadOnly, kFullThenRoom };
  const struct {
    const char* what;
    Trouble trouble;
    int lines;            // service entries added while in trouble
    const char* refusal;  // the end of the message; null when not refused
  } cases[] = {
      {"full disk", kFull, 3, "NT #112\n"},
      {"full disk, lines written on the way", kFull, 400, "NT #112\n"},
      {"read-only disk", kReadOnly, 3, "NT #19\n"},
      {"room again before packaging", kFullThenRoom, 400, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir scratch;
    const std::string db = scratch / "db";
    fs::create_directories(db);
    for (const char* d : {"Catalog", "out"}) fs::create_directories(scratch / d);
    std::string why_not;
    std::unique_ptr<ScratchMount> disk = ScratchMount::Mount(db, 256 << 10, &why_not);
    if (!disk) GTEST_SKIP() << why_not;
    WriteFile(scratch / "Catalog/svclut.txt", "previous lookup file\r\n");
    WriteFile(scratch / "Catalog/CTLG0012.exe", "previous program");
    WriteFile(scratch / "out/CTLG0012.exe", "previous program");

    // The tables on a disk of their own, so that their rows are committed
    // while only the lookup file is in trouble: a line goes with a row.
    const std::string tables = scratch / "tables";
    fs::create_directories(tables);
    InDirectory in(tables);
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    catalog.SetDBPath(db.c_str());
    catalog.SetWorkingPath((scratch / "work").c_str());
    catalog.SetCatalogPath((scratch / "out").c_str());
    ASSERT_NE(catalog.CreateCatalog(), 0u);
    CXCatalogCategory first = Category(1, 1, 1, "Before the trouble", "");
    catalog.Add(&first);  // opens the lookup file
    if (c.trouble == kReadOnly) {
      // The lookup file is made anew by the first category after packaging,
      // which closes it: no file of the disk is open for writing then.
      char ignored[512];
      catalog.CompressCatalog(ignored, sizeof ignored);
      ASSERT_TRUE(disk->SetReadOnly(true));
    } else {
      FillDisk(db, "filler");
    }
    for (int n = 0; n < c.lines; ++n) {
      CXCatalogCategory entry =
          Category(static_cast<unsigned short>(10 + n), 1, static_cast<unsigned short>(10 + n),
                   "A service entry with a name of some length", "");
      EXPECT_EQ(1u, catalog.Add(&entry));
    }
    if (c.trouble == kFullThenRoom) {
      fs::remove(db + "/filler");
      // Packaging takes the tables from the database path.
      for (const auto& entry : fs::directory_iterator(tables)) {
        fs::copy_file(entry.path(), fs::path(db) / entry.path().filename());
      }
    }

    const std::vector<std::string> outputs = {scratch / "Catalog/svclut.txt",
                                              scratch / "Catalog/CTLG0012.exe",
                                              scratch / "out/CTLG0012.exe"};
    std::map<std::string, std::string> before;
    for (const std::string& p : outputs) before[p] = ReadFile(p);
    char message[512];
    const CXCatalog::Ctlg_Compress_Error_t result =
        catalog.CompressCatalog(message, sizeof message);

    if (c.refusal != nullptr) {
      EXPECT_EQ(result, CXCatalog::CCE_COPY_FAILED);
      EXPECT_EQ(std::string(message), "Unable to copy file from: " + db + "/svclut.txt to: " +
                                          scratch.path() + "/Catalog/svclut.txt\n" + c.refusal);
      // Refused again: the lines do not come back.
      EXPECT_EQ(catalog.CompressCatalog(message, sizeof message), CXCatalog::CCE_COPY_FAILED);
    } else {
      // Past the lookup file: without tools in bin, the archiver cannot be
      // started.
      EXPECT_EQ(result, CXCatalog::CCE_PROCESS_NOT_STARTED) << message;
      const std::string lookup = ReadFile(db + "/svclut.txt");
      EXPECT_EQ(lookup.rfind("Before the trouble\t", 0), 0u);
      size_t lines = 0;
      for (char ch : lookup) lines += ch == '\n';
      EXPECT_EQ(lines, static_cast<size_t>(c.lines) + 1);
    }
    for (const std::string& p : outputs) EXPECT_EQ(ReadFile(p), before[p]) << p;
    EXPECT_EQ(ListDir(scratch / "Catalog"),
              (std::vector<std::string>{"CTLG0012.exe", "svclut.txt"}));
    EXPECT_FALSE(fs::exists(scratch / "work"));
  }
}

}  // namespace
}  // namespace orvanel_test

#endif  // _WIN32
