// The directory seam: whole-file copies, renames, directories made, listed
// and removed, the current directory, and the Windows error codes that both
// halves report. Paths are formed with "\" as the catalog forms them.

#include "platform/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/env.h"
#include "support/test_support.h"

namespace {

using orvanel_test::FileExists;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::WriteFile;

namespace fs = std::filesystem;

// The platform's own seam, which these tests exercise.
orvanel::Env* const platform = orvanel::Env::Default();

// Catalog style: a "\" between the directory and the name.
std::string Join(const std::string& directory, const std::string& name) {
  // The seam must take "\" as a separator on every platform. std::filesystem does not on POSIX, so
  // paths made here go only to `platform`, and the tests' own file access uses `dir / name`.
  return directory + "\\" + name;
}

// Renames `from` to `to`, both in `dir`, through the seam; the result's
// code.
unsigned long Rename(const ScratchDir& dir, const std::string& from, const std::string& to) {
  // The joined strings are temporaries that last until the end of this full expression, so the
  // pointers stay valid for the whole call.
  return platform->RenameFile(Join(dir.path(), from).c_str(), Join(dir.path(), to).c_str()).code();
}

// Bytes that a text-mode copy or a short buffer would damage.
std::string AwkwardBytes(size_t size) {
  std::string bytes(size, '\0');
  // The i / 7 term keeps the pattern from repeating every 256 bytes: i = 7 gives 917 + 1 = 918,
  // stored as 150. The whole now repeats only after 1792 bytes, which divides no power of two, so
  // a dropped or swapped 4096-byte or 64 KiB block shows up in the comparison.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  bytes[0] = '\r';
  bytes[1] = '\n';
  bytes[2] = '\x1a';
  return bytes;
}

TEST(CopyWholeFile, CopiesEveryByteAndReplacesALongerTarget) {
  ScratchDir dir;
  // 200000 is 3 * 65536 + 3392, so a copy working in 64 KiB blocks has to handle a short last one,
  // while 65536 ends exactly on a block.
  for (size_t size : {size_t{0}, size_t{3}, size_t{65536}, size_t{200000}}) {
    SCOPED_TRACE(size);
    std::string bytes = AwkwardBytes(size);
    WriteFile(dir / "source", bytes);
    // Longer than every source size, so a copy that overwrites without cutting the target leaves a
    // tail of 'x' that the comparison catches.
    WriteFile(dir / "target", std::string(300000, 'x'));
    EXPECT_EQ(0u, platform
                      ->CopyWholeFile(Join(dir.path(), "source").c_str(),
                                      Join(dir.path(), "target").c_str())
                      .code());
    EXPECT_EQ(bytes, ReadFile(dir / "target"));
    EXPECT_EQ(bytes, ReadFile(dir / "source"));
  }
}

TEST(CopyWholeFile, FailuresGiveTheSystemCodeAndLoseNothing) {
  ScratchDir dir;
  WriteFile(dir / "source", "table bytes");
  fs::create_directory(dir / "folder");
  // The code depends on which part of the path is at fault: 2 when only the last name is missing,
  // 3 when a directory above it is missing, on the source or the target side. A directory as the
  // source gives 5, and source and target being one file gives 32, even when only the file system
  // can tell that the two spellings meet.
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    unsigned long code;
  } cases[] = {
      {"missing source", Join(dir.path(), "absent"), Join(dir.path(), "copy"), 2},
      {"missing source directory", Join(dir.path(), "none\\absent"), Join(dir.path(), "copy"), 3},
      {"missing target directory", Join(dir.path(), "source"), Join(dir.path(), "none\\copy"), 3},
      {"source is a directory", Join(dir.path(), "folder"), Join(dir.path(), "copy"), 5},
      // A copy onto itself must not empty the file first.
      {"onto itself", Join(dir.path(), "source"), Join(dir.path(), "source"), 32},
      {"onto itself, spelled otherwise", Join(dir.path(), "source"),
       Join(dir.path(), "folder\\..\\source"), 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.code, platform->CopyWholeFile(c.from.c_str(), c.to.c_str()).code());
    // A refused copy leaves no empty or partial target behind. The cases share one directory, so a
    // leftover from one would also fail those after it.
    EXPECT_FALSE(FileExists(dir / "copy"));
    EXPECT_EQ("table bytes", ReadFile(dir / "source"));
  }
}

TEST(CopyWholeFile, KeepsAProgramExecutable) {
  if (orvanel_test::OnWindows()) GTEST_SKIP() << "no permission bits on Windows";
  ScratchDir dir;
  WriteFile(dir / "program", "#!/bin/sh\n");
  fs::permissions(dir / "program", fs::perms(0755));
  WriteFile(dir / "old", "previous");
  // The target exists beforehand with other bits. On POSIX the mode given to open applies only to
  // a file it creates, so the copy has to set the permissions itself to pass.
  fs::permissions(dir / "old", fs::perms(0644));
  ASSERT_EQ(0u, platform->CopyWholeFile((dir / "program").c_str(), (dir / "old").c_str()).code());
  EXPECT_EQ(fs::perms(0755), fs::status(dir / "old").permissions() & fs::perms::mask);
}

// A new name only: whatever already has the name, a planted link to a
// victim above all, is left as it is and the copy refused with 183.
TEST(CopyToNewFile, WritesOnlyANameNothingHas) {
  struct Case {
    const char* what;
    // Puts something at `at` before the copy. False means that the system would not make the link,
    // and the case is then passed over.
    bool (*plant)(const std::string& at, const std::string& victim);
  };
  const Case cases[] = {
      {"nothing there", [](const std::string&, const std::string&) { return true; }},
      {"a file there",
       [](const std::string& at, const std::string&) {
         WriteFile(at, "someone's file");
         return true;
       }},
      {"a link to a victim",
       [](const std::string& at, const std::string& victim) {
         // With an error_code the call reports a refusal instead of throwing, as when Windows
         // denies the right to create links.
         std::error_code error;
         fs::create_symlink(victim, at, error);
         return !error;
       }},
      {"a dangling link",
       [](const std::string& at, const std::string& victim) {
         std::error_code error;
         // The link names a file that does not exist. An open that followed it would create
         // "victim.none", which the last check of the loop looks for.
         fs::create_symlink(victim + ".none", at, error);
         return !error;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so that no target or link is left from the one before.
    ScratchDir dir;
    WriteFile(dir / "source", "the copy");
    WriteFile(dir / "victim", "the victim");
    if (!c.plant(dir / "target", dir / "victim")) continue;  // no links here
    // symlink_status looks at the link itself. A plain exists(path) follows it, would find nothing
    // behind the dangling link and would wrongly expect the copy to succeed.
    const bool free = !fs::exists(fs::symlink_status(fs::path(dir / "target")));
    const unsigned long code =
        platform->CopyToNewFile((dir / "source").c_str(), (dir / "target").c_str()).code();
    if (free) {
      EXPECT_EQ(0u, code);
      EXPECT_EQ("the copy", ReadFile(dir / "target"));
    } else {
      EXPECT_EQ(183u, code);
      EXPECT_NE("the copy", ReadFile(dir / "target"));
    }
    EXPECT_EQ("the victim", ReadFile(dir / "victim"));
    EXPECT_FALSE(FileExists(dir / "victim.none"));
  }
}

TEST(RenameFile, ReplacesTheTargetInOneStep) {
  ScratchDir dir;
  WriteFile(dir / "new.partial", "new program");
  WriteFile(dir / "program", "old program");
  EXPECT_EQ(0u, Rename(dir, "new.partial", "program"));
  EXPECT_EQ("new program", ReadFile(dir / "program"));
  EXPECT_FALSE(FileExists(dir / "new.partial"));
  // The source is gone now, so the same rename fails with 2. The target must survive that: a
  // rename that first deleted the old target would lose it here.
  EXPECT_EQ(2u, Rename(dir, "new.partial", "program"));
  EXPECT_EQ("new program", ReadFile(dir / "program"));
}

// Names compare without regard to case on both platforms: the file
// replaced is the one a reader of `to` would open, not left beside it.
TEST(RenameFile, ReplacesATargetSpelledInAnotherCase) {
  ScratchDir dir;
  WriteFile(dir / "table.dbf.tmp", "packed");
  WriteFile(dir / "TABLE.DBF", "old");
  EXPECT_EQ(0u, Rename(dir, "table.dbf.tmp", "table.dbf"));
  std::vector<std::string> names = orvanel_test::ListDir(dir.path());
  // One entry means that the old file was replaced and the temporary name is gone. Which spelling
  // the survivor carries is left open, so it is read by the name the listing gives.
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ("packed", ReadFile(dir / names[0]));
}

TEST(CanOpenForReadWrite, FilesAndDirectoriesThatExist) {
  ScratchDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  // Directories count as openable, the scratch directory itself included. A path that goes on
  // below a plain file is just false, like one that is missing.
  struct Case {
    std::string path;
    bool expected;
  } cases[] = {
      {Join(dir.path(), "file"), true},
      {Join(dir.path(), "folder"), true},
      {dir.path(), true},
      {Join(dir.path(), "absent"), false},
      {Join(dir.path(), "absent\\file"), false},
      {Join(dir.path(), "file\\below"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, platform->CanOpenForReadWrite(c.path.c_str()));
  }
}

TEST(MakeDir, MakesOneDirectory) {
  ScratchDir dir;
  WriteFile(dir / "file", "x");
  // The order of the cases matters, since they share one directory: "again" and "below a new one"
  // need the directory that "new" makes. An existing name gives 183 whether it is a directory or a
  // file.
  struct Case {
    const char* what;
    std::string path;
    unsigned long code;
  } cases[] = {
      {"new", Join(dir.path(), "new"), 0},
      {"again", Join(dir.path(), "new"), 183},
      {"over a file", Join(dir.path(), "file"), 183},
      {"below a new one", Join(dir.path(), "new\\inner"), 0},
      {"missing parent", Join(dir.path(), "absent\\inner"), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.code, platform->MakeDir(c.path.c_str()).code());
  }
  EXPECT_TRUE(fs::is_directory(dir / "new/inner"));
  // Only the last name of a path is made; a missing parent is reported and not created on the way.
  EXPECT_FALSE(FileExists(dir / "absent"));
}

TEST(ListDirectory, GivesNamesAndKinds) {
  ScratchDir dir;
  WriteFile(dir / "CAT_0012.dbf", "x");
  WriteFile(dir / "svclut.txt", "x");
  fs::create_directory(dir / "sub");
  // The stale entry shows that the call replaces the vector's contents: if it appended, the count
  // below would be 4.
  std::vector<orvanel::DirectoryEntry> entries = {{"stale", false}};
  ASSERT_EQ(0u, platform->ListDirectory(dir.path().c_str(), &entries).code());
  // The listing promises no order, so the test makes one. Comparison is by byte: "CAT_0012.dbf"
  // comes first as 'C' is below 's', then "sub" before "svclut.txt" as 'u' is below 'v'.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  // Exactly the three made above, so "." and ".." must not be reported.
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("CAT_0012.dbf", entries[0].name);
  EXPECT_FALSE(entries[0].is_directory);
  EXPECT_EQ("sub", entries[1].name);
  EXPECT_TRUE(entries[1].is_directory);
  EXPECT_EQ("svclut.txt", entries[2].name);
  EXPECT_FALSE(entries[2].is_directory);

  fs::create_directory(dir / "empty");
  EXPECT_EQ(0u, platform->ListDirectory(Join(dir.path(), "empty").c_str(), &entries).code());
  EXPECT_TRUE(entries.empty());
  // A missing directory to list gives 3, where a missing file to copy or rename gives 2.
  EXPECT_EQ(3u, platform->ListDirectory(Join(dir.path(), "absent").c_str(), &entries).code());
}

TEST(RemoveEmptyDir, RemovesOnlyAnEmptyDirectory) {
  ScratchDir dir;
  fs::create_directories(dir / "full/sub");
  fs::create_directory(dir / "empty");
  // A subdirectory alone makes a directory non-empty. The refusal is 145 and the contents stay.
  EXPECT_EQ(145u, platform->RemoveEmptyDir(Join(dir.path(), "full").c_str()).code());
  EXPECT_TRUE(fs::is_directory(dir / "full/sub"));
  EXPECT_EQ(0u, platform->RemoveEmptyDir(Join(dir.path(), "empty").c_str()).code());
  EXPECT_FALSE(FileExists(dir / "empty"));
  EXPECT_EQ(2u, platform->RemoveEmptyDir(Join(dir.path(), "empty").c_str()).code());
}

// The current directory belongs to the whole process, so a test that left it changed would affect
// those run after it. Each test gets its own fixture object and with it a new scratch directory.
class CurrentDirectoryTest : public ::testing::Test {
 protected:
  // The tests run in the build's bin directory; go back there before the
  // scratch directory goes (Windows keeps a current directory in place).
  void TearDown() override { fs::current_path(start_); }
  // Read while the fixture is constructed, before a test body can change it.
  fs::path start_ = fs::current_path();
  ScratchDir dir;
};

TEST_F(CurrentDirectoryTest, ChangesAndReports) {
  fs::create_directory(dir / "inner");
  ASSERT_EQ(0u, platform->ChangeCurrentDirectory(Join(dir.path(), "inner").c_str()).code());
  // Compares which directory the paths lead to and not their text, so a link in the scratch path
  // or another separator makes no difference.
  EXPECT_TRUE(fs::equivalent(dir / "inner", fs::current_path()));
  std::string current;
  ASSERT_EQ(0u, platform->CurrentDirectory(&current).code());
  EXPECT_TRUE(fs::equivalent(dir / "inner", current));

  EXPECT_EQ(2u, platform->ChangeCurrentDirectory(Join(dir.path(), "absent").c_str()).code());
  EXPECT_EQ(3u,
            platform->ChangeCurrentDirectory(Join(dir.path(), "absent\\deeper").c_str()).code());
  // Neither failed change has moved the current directory.
  EXPECT_TRUE(fs::equivalent(dir / "inner", fs::current_path()));
}

TEST_F(CurrentDirectoryTest, RelativePathsAreMadeAbsoluteAgainstIt) {
  fs::create_directory(dir / "db");
  ASSERT_EQ(0u, platform->ChangeCurrentDirectory(dir.path().c_str()).code());
  std::string absolute;
  ASSERT_EQ(0u, platform->AbsolutePath("db", &absolute).code());
  EXPECT_TRUE(fs::equivalent(dir / "db", absolute)) << absolute;
  // Already absolute: given back exactly, spelling and all.
  std::string spelled = Join(dir.path(), "db");
  ASSERT_EQ(0u, platform->AbsolutePath(spelled.c_str(), &absolute).code());
  EXPECT_EQ(spelled, absolute);
}

TEST(SameFile, TellsOneDirectoryUnderTwoSpellings) {
  ScratchDir dir;
  fs::create_directories(dir / "db/sub");
  fs::create_directory(dir / "work");
  // Identity needs something on disk: a missing path is not the same even as itself. That is an
  // answer and not an error, so the code is 0 in every case.
  struct Case {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {Join(dir.path(), "db"), Join(dir.path(), "db\\sub\\.."), true},
      {Join(dir.path(), "db"), Join(dir.path(), "work"), false},
      {Join(dir.path(), "db"), Join(dir.path(), "absent"), false},
      {Join(dir.path(), "absent"), Join(dir.path(), "absent"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    // Starts as the wrong answer, so a call that returns 0 without storing a result fails.
    bool same = !c.same;
    EXPECT_EQ(0u, platform->SameFile(c.a.c_str(), c.b.c_str(), &same).code());
    EXPECT_EQ(c.same, same);
  }
}

// Paths that need not exist compare by their text: every spelling of one
// path gives one text, and a directory's text starts that of what it holds.
TEST(ComparablePath, GivesOneTextForEverySpellingOfAPath) {
  ScratchDir dir;
  const std::string base = dir.path();
  std::string db;
  // Nothing named "root" is ever made here, so the text has to come from the path alone.
  ASSERT_EQ(0u, platform->ComparablePath(Join(base, "root\\db").c_str(), &db).code());
  const struct {
    std::string spelled;
    bool windows_only;  // names compare without case there
  } same[] = {
      {Join(base, "root\\db"), false},
      {Join(base, "root\\db\\"), false},
      {base + "/root/db", false},
      {Join(base, "root\\.\\db"), false},
      {Join(base, "root\\x\\..\\db"), false},
      {Join(base, "root\\\\db"), false},
      {Join(base, "ROOT\\DB"), true},
  };
  for (const auto& c : same) {
    if (c.windows_only && !orvanel_test::OnWindows()) continue;
    SCOPED_TRACE(c.spelled);
    std::string text;
    ASSERT_EQ(0u, platform->ComparablePath(c.spelled.c_str(), &text).code());
    EXPECT_EQ(db, text);
  }
  std::string root;
  ASSERT_EQ(0u, platform->ComparablePath(Join(base, "root").c_str(), &root).code());
  // The text ends without a separator and uses "\" inside on both platforms, so "root" plus "\" is
  // the prefix to test for containment.
  EXPECT_EQ(root + "\\", db.substr(0, root.size() + 1));
  std::string other;
  ASSERT_EQ(0u, platform->ComparablePath(Join(base, "rootdb").c_str(), &other).code());
  // "rootdb" starts with "root" but has 'd' where the separator would be. Comparing without the
  // "\" would take this sibling for something inside root.
  EXPECT_NE(root + "\\", other.substr(0, root.size() + 1));
  // Relative paths are taken against the current directory.
  const fs::path start = fs::current_path();
  fs::current_path(base);
  std::string relative;
  // EXPECT and not ASSERT: an ASSERT would return before the current directory is put back, with
  // the scratch directory about to be removed.
  EXPECT_EQ(0u, platform->ComparablePath("root\\db", &relative).code());
  fs::current_path(start);
  EXPECT_EQ(db, relative);
}

TEST(SyncDirectory, SyncsAnExistingDirectoryAndReportsAMissingOne) {
  ScratchDir dir;
  EXPECT_EQ(0u, platform->SyncDirectory(dir.path().c_str()).code());
  // The code for a missing directory is checked only off Windows.
  if (!orvanel_test::OnWindows()) {
    EXPECT_EQ(2u, platform->SyncDirectory(Join(dir.path(), "absent").c_str()).code());
  }
}

TEST(ShownPath, ShowsPosixPathsWithSlashes) {
  // Only the separators change on POSIX; the drive letter stays in the text.
  EXPECT_EQ(orvanel_test::OnWindows() ? "C:\\cat\\db\\svclut.txt" : "C:/cat/db/svclut.txt",
            orvanel::ShownPath("C:\\cat\\db\\svclut.txt"));
  EXPECT_EQ(orvanel_test::OnWindows(), orvanel::PathsHaveDrives());
}

}  // namespace
