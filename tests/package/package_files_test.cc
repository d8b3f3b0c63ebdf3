// The four file operations of packaging and their result codes.

#include "catalog/package_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalog_root_helper.h"
#include "support/test_support.h"

namespace {

using orvanel_test::Disk;
using orvanel_test::FileExists;
using orvanel_test::ListDir;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::WriteFile;

namespace fs = std::filesystem;

// A directory gives 1 just as a file does, and a missing parent gives the same 0 as a missing last
// name, so the result alone cannot tell these cases apart.
TEST(PathExists, OnlyWhatCanBeOpenedForReadingAndWriting) {
  ScratchDir dir;
  WriteFile(dir / "file", "x");
  fs::create_directory(dir / "folder");
  struct Case {
    const char* what;
    std::string path;
    unsigned long expected;
  } cases[] = {
      {"file", dir.path() + "\\file", 1},
      {"directory", dir.path() + "\\folder", 1},
      {"missing", dir.path() + "\\absent", 0},
      {"missing parent", dir.path() + "\\absent\\folder", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, orvanel::PathExists(c.path.c_str()));
  }
  EXPECT_EQ(0u, orvanel::PathExists(nullptr));
}

TEST(MakeDirectory, ResultCodes) {
  ScratchDir dir;
  std::string made = dir.path() + "\\work";
  EXPECT_EQ(0u, orvanel::MakeDirectory(made.c_str()));
  EXPECT_TRUE(fs::is_directory(Disk(made)));
  // The second call on the same path must report that the directory is already there instead of
  // passing as a success.
  EXPECT_EQ(183u, orvanel::MakeDirectory(made.c_str()));
  // Only the last level is created; a missing parent is an error with its own code.
  EXPECT_EQ(3u, orvanel::MakeDirectory((dir.path() + "\\absent\\work").c_str()));
  EXPECT_EQ(87u, orvanel::MakeDirectory(nullptr));
}

TEST(EmptyDirectory, DeletesTheFilesAndLeavesSubdirectories) {
  ScratchDir dir;
  fs::create_directories(dir / "work/sub");
  WriteFile(dir / "work/CAT_0012.dbf", "x");
  // A name without a dot must still be matched by the "*.*" pattern and deleted.
  WriteFile(dir / "work/no extension", "x");
  // A file inside the subdirectory shows that emptying does not descend.
  WriteFile(dir / "work/sub/inner.txt", "kept");
  EXPECT_EQ(0u, orvanel::EmptyDirectory((dir.path() + "\\work").c_str()));
  EXPECT_EQ(std::vector<std::string>{"sub"}, ListDir(dir / "work"));
  EXPECT_EQ("kept", ReadFile(dir / "work/sub/inner.txt"));
  // Already empty: nothing to do, still a success.
  fs::remove_all(dir / "work/sub");
  EXPECT_EQ(0u, orvanel::EmptyDirectory((dir.path() + "\\work").c_str()));
}

TEST(EmptyDirectory, RefusesWhatCannotBeListed) {
  ScratchDir dir;
  EXPECT_EQ(87u, orvanel::EmptyDirectory(nullptr));
  EXPECT_EQ(3u, orvanel::EmptyDirectory((dir.path() + "\\absent").c_str()));
}

// "\*.*" after the path must fit 260 characters with the final NUL: 255
// characters are listed, 256 are refused without looking.
TEST(EmptyDirectory, PathLengthLimit) {
  ScratchDir dir;
  std::string at_limit = dir.path();
  while (at_limit.size() < 255) {
    // Each step adds "\" and a name. A step must not leave room for one
    // character only: no name fits there, and the path would overshoot.
    const size_t room = 255 - at_limit.size();
    // The loop condition keeps room at 1 or more, so room - 1 cannot wrap. With room 42, name
    // starts at 40 and would leave 1, so it drops to 39; the step adds 40 characters, and the last
    // one adds "\" and a single "d" to reach 255.
    size_t name = std::min<size_t>(40, room - 1);
    if (room - 1 - name == 1) --name;
    ASSERT_GT(name, 0u) << "the scratch path is too long for this test: " << at_limit;
    at_limit += "\\" + std::string(name, 'd');
    ASSERT_TRUE(fs::create_directory(Disk(at_limit)) || fs::is_directory(Disk(at_limit)));
  }
  ASSERT_EQ(255u, at_limit.size());
  // The file proves that the directory was really listed, since an empty one would return 0 as
  // well.
  WriteFile(Disk(at_limit + "\\f"), "x");
  EXPECT_EQ(0u, orvanel::EmptyDirectory(at_limit.c_str()));
  EXPECT_FALSE(FileExists(Disk(at_limit + "\\f")));

  // One more letter on the last name makes a sibling directory of 256 characters, not a child.
  std::string over = at_limit + "e";
  fs::create_directory(Disk(over));
  WriteFile(Disk(over + "\\f"), "x");
  EXPECT_EQ(161u, orvanel::EmptyDirectory(over.c_str()));
  EXPECT_TRUE(FileExists(Disk(over + "\\f")));
  // The code differs from the 161 of EmptyDirectory: when emptying fails, DeleteDirectory reports
  // 1003, as it does below for an absent path.
  EXPECT_EQ(1003u, orvanel::DeleteDirectory(over.c_str()));
  EXPECT_TRUE(FileExists(Disk(over + "\\f")));
}

TEST(DeleteDirectory, EmptiesThenRemoves) {
  ScratchDir dir;
  fs::create_directory(dir / "work");
  WriteFile(dir / "work/CTLG0012.zip", "x");
  WriteFile(dir / "work/CTLG0012.exe", "x");
  EXPECT_EQ(0u, orvanel::DeleteDirectory((dir.path() + "\\work").c_str()));
  EXPECT_FALSE(FileExists(dir / "work"));

  fs::create_directories(dir / "kept/sub");
  WriteFile(dir / "kept/file", "x");
  // Emptying succeeds here and the removal then fails on "sub", so the files are already gone
  // although the call reports an error.
  EXPECT_EQ(145u, orvanel::DeleteDirectory((dir.path() + "\\kept").c_str()));
  EXPECT_EQ(std::vector<std::string>{"sub"}, ListDir(dir / "kept"));

  EXPECT_EQ(1003u, orvanel::DeleteDirectory((dir.path() + "\\absent").c_str()));
  EXPECT_EQ(87u, orvanel::DeleteDirectory(nullptr));
}

}  // namespace
