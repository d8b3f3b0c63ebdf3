// The extractor writes below a directory others may share: a link planted
// there is never written through, a refused archive makes nothing, and a
// replacement that fails part way leaves every old file as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "extract_helper.h"
#include "support/test_support.h"
#include "test_zip_helper.h"

namespace fs = std::filesystem;

namespace orvanel_test {
namespace {

// Links need privileges on Windows that Wine's prefix may not grant: the
// case is then skipped, and says so.
bool Symlink(const fs::path& to, const fs::path& at, bool directory) {
  std::error_code error;
  if (directory) {
    fs::create_directory_symlink(to, at, error);
  } else {
    fs::create_symlink(to, at, error);
  }
  return !error;
}

bool IsLink(const fs::path& p) {
  std::error_code error;
  return fs::is_symlink(fs::symlink_status(p, error));
}

struct Planted {
  const char* name;
  // Plants the link in target, pointing into elsewhere; false when links
  // cannot be made here.
  std::function<bool(const fs::path& target, const fs::path& elsewhere)> plant;
  std::vector<TestEntry> entries;
  bool refused;
  const char* message;
};

void PrintTo(const Planted& c, std::ostream* os) { *os << c.name; }

class PlantedLink : public ::testing::TestWithParam<Planted> {};

// Whatever is planted, nothing outside the target changes: elsewhere keeps
// exactly the one file it held.
TEST_P(PlantedLink, IsNeverWrittenThrough) {
  ScratchDir scratch;
  const fs::path target = scratch / "target", elsewhere = scratch / "elsewhere";
  fs::create_directories(target);
  fs::create_directories(elsewhere);
  WriteFile((elsewhere / "victim").string(), "the victim's bytes");
  if (!GetParam().plant(target, elsewhere)) GTEST_SKIP() << "no links here";
  const std::vector<std::string> planted = ListDir(target.string());
  const ExtractOutcome r = Extract(BuildTestZip(GetParam().entries).bytes, target.string());
  EXPECT_EQ(!GetParam().refused, r.ok) << r.message;
  if (GetParam().refused) {
    EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
  }
  EXPECT_EQ(ListDir(elsewhere.string()), std::vector<std::string>{"victim"});
  EXPECT_EQ(ReadFile((elsewhere / "victim").string()), "the victim's bytes");
  for (const std::string& name : ListDir(target.string())) {
    const bool was_there = std::find(planted.begin(), planted.end(), name) != planted.end();
    EXPECT_TRUE(was_there || name.rfind(".orvanel-", 0) != 0) << "left behind: " << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedLink,
    ::testing::Values(
        Planted{"DirectoryOnTheEntrysWay",
                [](const fs::path& t, const fs::path& e) { return Symlink(e, t / "sub", true); },
                {{"a.txt", "a"}, {"sub/inner.txt", "escaped"}},
                true,
                "it is a link, which is not followed"},
        Planted{"DirectoryDeeperOnTheWay",
                [](const fs::path& t, const fs::path& e) {
                  fs::create_directories(t / "a/b");
                  return Symlink(e, t / "a/b/c", true);
                },
                {{"a/b/c/d/inner.txt", "escaped"}},
                true,
                "it is a link"},
        Planted{"TemporaryNames",
                [](const fs::path& t, const fs::path& e) {
                  // Every fresh name this process could try first.
                  for (const std::string& name : FirstFreshNames("BRDC0012.cdx")) {
                    if (!Symlink(e / "victim", t / name, false)) return false;
                  }
                  return true;
                },
                {{"BRDC0012.cdx", "the new index"}},
                false,
                ""},
        Planted{"TheTargetNameItself",
                [](const fs::path& t, const fs::path& e) {
                  return Symlink(e / "victim", t / "svclut.txt", false);
                },
                {{"svclut.txt", "the new lookup file"}},
                false,
                ""},
        Planted{"TheTargetNameOfATable",
                [](const fs::path& t, const fs::path& e) {
                  return Symlink(e / "victim", t / "SVC_0012.dbf", false);
                },
                {{"SVC_0012.dbf", "the new table"}},
                true,
                "cannot be opened for writing"}),
    [](const ::testing::TestParamInfo<Planted>& info) { return info.param.name; });

// A fresh name already taken is never written through: here a directory
// that settling cannot remove as scratch (it holds one of its own) stays,
// and the file lands under another fresh name.
TEST(ExtractLinks, TemporaryNamesPlantedAreLeftAndTheFileLands) {
  ScratchDir scratch;
  const fs::path target = scratch / "target";
  fs::create_directories(target);
  const std::string name = FirstFreshNames("x.txt")[0];
  fs::create_directories(target / name / "inside");
  WriteFile((target / name / "inside/planted").string(), "planted");
  // Names are numbered on per process: try a few so one of them clashes.
  for (int i = 0; i < 3; ++i) {
    const ExtractOutcome r = Extract(BuildTestZip({{"x.txt", "x"}}).bytes, target.string());
    ASSERT_TRUE(r.ok) << r.message;
  }
  EXPECT_EQ(ReadFile((target / name / "inside/planted").string()), "planted");
  EXPECT_EQ(ReadFile((target / "x.txt").string()), "x");
}

// The operator's own directory may be a link: it is followed as given.
TEST(ExtractLinks, TargetThatIsItselfALinkIsFollowed) {
  ScratchDir scratch;
  const fs::path real = scratch / "real", link = scratch / "link";
  fs::create_directories(real);
  if (!Symlink(real, link, true)) GTEST_SKIP() << "no links here";
  const ExtractOutcome r = Extract(BuildTestZip({{"d/x.txt", "x"}}).bytes, link.string());
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(ReadFile((real / "d/x.txt").string()), "x");
  EXPECT_TRUE(IsLink(link));
}

// Each position in turn cannot be replaced (a directory has the name): the
// files replaced before it are put back, the ones after it never touched,
// and nothing new stays.
TEST(ExtractLinks, ReplacementFailingAtEachPositionLeavesEveryOldFile) {
  const std::vector<std::string> names = {"first.txt", "middle.txt", "last.txt"};
  for (size_t fail = 0; fail < names.size(); ++fail) {
    ScratchDir scratch;
    const fs::path target = scratch / "target";
    fs::create_directories(target / "sub");
    std::vector<TestEntry> entries;
    for (size_t i = 0; i < names.size(); ++i) {
      if (i == fail) {
        fs::create_directories(target / names[i] / "inside");
      } else {
        WriteFile((target / names[i]).string(), "old " + names[i]);
      }
      entries.push_back({names[i], "new " + names[i]});
    }
    entries.push_back({"sub/fresh.txt", "no old file"});
    entries.push_back({"made/deeper/fresh.txt", "in directories made for it"});
    const std::vector<std::string> before = ListDir(target.string());
    const ExtractOutcome r = Extract(BuildTestZip(entries).bytes, target.string());
    EXPECT_FALSE(r.ok) << names[fail];
    EXPECT_NE(r.message.find("every file was left as it was"), std::string::npos) << r.message;
    EXPECT_EQ(ListDir(target.string()), before) << names[fail];
    EXPECT_TRUE(ListDir((target / "sub").string()).empty());
    for (size_t i = 0; i < names.size(); ++i) {
      if (i != fail) {
        EXPECT_EQ(ReadFile((target / names[i]).string()), "old " + names[i]);
      }
    }
  }
}

TEST(ExtractLinks, RefusedArchiveMakesNotEvenItsTarget) {
  ScratchDir scratch;
  const fs::path target = scratch / "a/b/target";
  const ExtractOutcome r = Extract(BuildTestZip({{"x.txt", "x"}, {"../y", "y"}}).bytes, target.string());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(ListDir(scratch.path()).empty());
  const ExtractOutcome ok = Extract(BuildTestZip({{"x.txt", "x"}}).bytes, target.string());
  ASSERT_TRUE(ok.ok) << ok.message;
  EXPECT_EQ(ReadFile((target / "x.txt").string()), "x");
}

// A sound archive whose target cannot be made (a file has the parent's
// name) leaves that file alone and makes nothing.
TEST(ExtractLinks, TargetThatCannotBeMadeLeavesEverythingAlone) {
  ScratchDir scratch;
  const fs::path target = scratch / "made/target";
  WriteFile(scratch / "made", "a file");
  const ExtractOutcome r = Extract(BuildTestZip({{"x.txt", "x"}}).bytes, target.string());
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(ListDir(scratch.path()), std::vector<std::string>{"made"});
  EXPECT_EQ(ReadFile(scratch / "made"), "a file");
}

struct Listing {
  const char* name;
  std::vector<TestEntry> entries;
  std::function<void(TestZip*)> change;
  const char* message;
};

void PrintTo(const Listing& c, std::ostream* os) { *os << c.name; }

class RefusedListing : public ::testing::TestWithParam<Listing> {};

TEST_P(RefusedListing, IsRefusedWholeAndWritesNothing) {
  ScratchDir scratch;
  TestZip zip = BuildTestZip(GetParam().entries);
  if (GetParam().change) GetParam().change(&zip);
  const ExtractOutcome r = Extract(zip.bytes, scratch / "target");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
  EXPECT_NE(r.message.find("nothing was extracted"), std::string::npos) << r.message;
  EXPECT_TRUE(ListDir(scratch.path()).empty());
}

// Central record fields: version made by at +4, external attributes at +38.
void MakeUnixLink(TestZip* zip, size_t entry) {
  zip->Set16(zip->entries[entry].central_header + 4, (3 << 8) | 20);
  zip->Set32(zip->entries[entry].central_header + 38, 0120777u << 16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedListing,
    ::testing::Values(
        Listing{"SameNameTwice", {{"a.txt", "first"}, {"b.txt", "b"}, {"a.txt", "last"}}, nullptr,
                "\"a.txt\": its name appears twice"},
        Listing{"NamesDifferingOnlyInCase", {{"CAT_0012.dbf", "1"}, {"cat_0012.DBF", "2"}},
                nullptr, "differs only in case"},
        Listing{"DirectoryNamesDifferingInCase", {{"Sub/", ""}, {"sub/", ""}}, nullptr,
                "differs only in case"},
        Listing{"UnixLinkEntry", {{"a.txt", "a"}, {"link", "/etc"}},
                [](TestZip* z) { MakeUnixLink(z, 1); }, "\"link\": it is a link"},
        Listing{"WindowsReparsePointEntry", {{"a.txt", "a"}, {"junction/", ""}},
                [](TestZip* z) { z->Set32(z->entries[1].central_header + 38, 0x410); },
                "\"junction/\": it is a link"}),
    [](const ::testing::TestParamInfo<Listing>& info) { return info.param.name; });

}  // namespace
}  // namespace orvanel_test
