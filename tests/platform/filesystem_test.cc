/*
 * Checks how the platform's seam finds, removes and opens files by name, against real files in a
 * scratch directory made for each test. Files are planted directly through `dir / name`, then
 * reached through the seam with "\" paths, often in another case, so separator and case handling
 * are exercised together. Outcomes are compared as Windows error codes on every platform.
 */
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/file.h"
#include "support/test_support.h"

namespace orvanel {
namespace {

// The platform's own seam, which these tests exercise.
Env* const platform = Env::Default();

using orvanel_test::FileExists;
using orvanel_test::ScratchDir;
using orvanel_test::WriteFile;

TEST(FindFirstMatch, FindsAnEntryWhateverItsCase) {
  ScratchDir dir;
  WriteFile(dir / "readme.txt", "x");
  WriteFile(dir / "cat_01a2.DBF", "x");
  std::string name;
  // The pattern covers only the last part of the path. The result is the bare entry name, spelled
  // as on disk and not as in the pattern.
  EXPECT_EQ(0u, platform->FindFirstMatch((dir.path() + "\\CAT_*.*").c_str(), &name).code());
  EXPECT_EQ("cat_01a2.DBF", name);
  EXPECT_EQ(0u, platform->FindFirstMatch((dir.path() + "\\read*").c_str(), &name).code());
  EXPECT_EQ("readme.txt", name);
}

TEST(FindFirstMatch, GivesTheFirstMatchInNameOrder) {
  // Order ignores case by comparing capitals: in "CAT_00b0" against "CAT_00_0", 'B' (0x42) comes
  // before '_' (0x5F), while small letters would reverse them. A '.' sorts before digits, so
  // "CAT_001.dbf" precedes "CAT_0012.dbf". Names equal but for case fall back to byte order,
  // capitals first.
  const struct {
    std::vector<std::string> names;  // written in this order
    std::string first;
    bool posix_only;  // names that differ only in case
  } cases[] = {
      {{"CAT_00ab.dbf", "CAT_0012.dbf"}, "CAT_0012.dbf", false},
      {{"CAT_0012.dbf", "CAT_0012.cdx"}, "CAT_0012.cdx", false},
      {{"cat_0002.dbf", "CAT_0001.dbf"}, "CAT_0001.dbf", false},
      {{"CAT_00_0.dbf", "CAT_00b0.dbf"}, "CAT_00b0.dbf", false},
      {{"CAT_001.dbf", "CAT_0012.dbf"}, "CAT_001.dbf", false},
      {{"cat_0001.dbf", "CAT_0001.dbf"}, "CAT_0001.dbf", true},
  };
  for (const auto& c : cases) {
    // On Windows both spellings name one file, so there would be no tie to settle.
    if (c.posix_only && orvanel_test::OnWindows()) continue;
    ScratchDir dir;
    for (const std::string& name : c.names) WriteFile(dir / name, "x");
    std::string name;
    EXPECT_EQ(0u, platform->FindFirstMatch((dir.path() + "\\CAT_*.*").c_str(), &name).code());
    EXPECT_EQ(c.first, name);
  }
}

TEST(FindFirstMatch, CountsDirectoriesAsEntries) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "CAT_sub");
  std::string name;
  EXPECT_EQ(0u, platform->FindFirstMatch((dir.path() + "\\CAT_*.*").c_str(), &name).code());
  EXPECT_EQ("CAT_sub", name);
}

TEST(FindFirstMatch, ReportsNoMatchAndAMissingDirectory) {
  ScratchDir dir;
  WriteFile(dir / "SVC_01a2.dbf", "x");
  // Preset to show that a failed search leaves the caller's string alone. No match in an existing
  // directory is 2, a missing directory 3.
  std::string name = "unchanged";
  EXPECT_EQ(2u, platform->FindFirstMatch((dir.path() + "\\CAT_*.*").c_str(), &name).code());
  EXPECT_EQ(3u,
            platform->FindFirstMatch((dir.path() + "\\missing\\CAT_*.*").c_str(), &name).code());
  EXPECT_EQ("unchanged", name);
}

TEST(RemoveFile, RemovesAFileAndReportsWhatCannotBeRemoved) {
  ScratchDir dir;
  WriteFile(dir / "a.dbf", "x");
  EXPECT_EQ(0u, platform->RemoveFile((dir.path() + "\\a.dbf").c_str()).code());
  EXPECT_FALSE(FileExists(dir / "a.dbf"));
  EXPECT_EQ(2u, platform->RemoveFile((dir.path() + "\\a.dbf").c_str()).code());
  EXPECT_EQ(3u, platform->RemoveFile((dir.path() + "\\missing\\a.dbf").c_str()).code());
  std::filesystem::create_directory(dir / "sub");
  // A directory is refused with 5 and stays, even when empty.
  EXPECT_EQ(5u, platform->RemoveFile((dir.path() + "\\sub").c_str()).code());
  EXPECT_TRUE(FileExists(dir / "sub"));
}

TEST(FileNames, AreMatchedWithoutRegardToCaseWhenNoExactNameExists) {
  ScratchDir dir;
  WriteFile(dir / "CAT_01A2.DBF", "upper");
  File* file = nullptr;
  ASSERT_EQ(0u, File::Open((dir.path() + "\\cat_01a2.dbf").c_str(), File::kReadOnly, &file));
  char bytes[8] = {};
  size_t got = 0;
  EXPECT_EQ(0u, file->Read(0, bytes, sizeof bytes, &got));
  EXPECT_EQ("upper", std::string(bytes, got));
  delete file;

  EXPECT_EQ(0u, platform->RemoveFile((dir.path() + "\\Cat_01a2.Dbf").c_str()).code());
  EXPECT_FALSE(FileExists(dir / "CAT_01A2.DBF"));
  if (orvanel_test::OnWindows()) return;  // one name for both spellings there

  // Where names differ in case, an exact name wins over one that differs.
  WriteFile(dir / "CAT_01A2.DBF", "upper");
  WriteFile(dir / "cat_01a2.dbf", "lower");
  // Both files would match without regard to case, so reading "lower" proves that the exact name
  // is tried first.
  ASSERT_EQ(0u, File::Open((dir.path() + "\\cat_01a2.dbf").c_str(), File::kReadOnly, &file));
  EXPECT_EQ(0u, file->Read(0, bytes, sizeof bytes, &got));
  EXPECT_EQ("lower", std::string(bytes, got));
  delete file;

  // This spelling equals neither name, so each call removes one of the two files. Which goes first
  // is left open; after two calls both must be gone.
  EXPECT_EQ(0u, platform->RemoveFile((dir.path() + "\\Cat_01a2.Dbf").c_str()).code());
  EXPECT_EQ(0u, platform->RemoveFile((dir.path() + "\\Cat_01a2.Dbf").c_str()).code());
  EXPECT_FALSE(FileExists(dir / "CAT_01A2.DBF"));
  EXPECT_FALSE(FileExists(dir / "cat_01a2.dbf"));
}

}  // namespace
}  // namespace orvanel
