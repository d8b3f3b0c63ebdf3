#include "zip2exe/self_extractor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sfx/extract.h"
#include "support/test_support.h"
#include "test_zip_helper.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"

namespace orvanel_test {
namespace {

using orvanel::zip2exe::MakeSelfExtractor;

// Never run, just compared byte for byte; it is 2 + 4321 = 4323 bytes long. Being static, it can
// be returned by reference, and repeated calls give the same data and size.
const std::string& FakeProgram() {
  static const std::string program = "MZ" + NoiseBytes(4321, 11);
  return program;
}

bool Make(const std::string& zip, const std::string& exe, std::string* error) {
  return MakeSelfExtractor(reinterpret_cast<const unsigned char*>(FakeProgram().data()),
                           FakeProgram().size(), zip, exe, error);
}

// The first two entries cover both methods, deflated and stored.
std::vector<TestEntry> Entries() {
  std::vector<TestEntry> entries = CatalogWith("CAT_0012.dbf", std::string(3000, 'c'));
  entries[1] = {"CAT_0012.cdx", NoiseBytes(200, 5), false};
  return entries;
}

TEST(SelfExtractorTest, ProgramThenArchiveWithOffsetsMoved) {
  ScratchDir dir;
  TestZip zip = BuildTestZip(Entries());
  // An archive comment travels along.
  zip.Set16(zip.end_record + 20, 7);
  // Seven bytes, matching the length just set in the end record. If the two differed, the end
  // record would not be found.
  zip.bytes += "comment";
  WriteFile(dir / "p.zip", zip.bytes);
  std::string error;
  ASSERT_TRUE(Make(dir / "p.zip", dir / "p.exe", &error)) << error;

  const std::string exe = ReadFile(dir / "p.exe");
  const size_t shift = FakeProgram().size();
  ASSERT_EQ(exe.size(), shift + zip.bytes.size());
  EXPECT_EQ(exe.substr(0, shift), FakeProgram());
  // Entries' bytes are unchanged; only the offsets in the directory and the
  // end record moved.
  EXPECT_EQ(exe.substr(shift, zip.directory), zip.bytes.substr(0, zip.directory));

  orvanel::zip::ByteSource source(exe.data(), exe.size());
  orvanel::zip::Directory dir_read;
  orvanel::fsbase::Message message;
  ASSERT_TRUE(dir_read.Read(&source, &message)) << message.c_str();
  // Offsets now count from the start of the file, so the reader sees no foreign bytes in front.
  // Had they been left alone, the archive would seem to start at 4323.
  EXPECT_EQ(dir_read.archive_start(), 0u);
  EXPECT_EQ(dir_read.directory_offset(), shift + zip.directory);
  ASSERT_EQ(dir_read.size(), 8u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(dir_read[i].local_header_offset, shift + zip.entries[i].local_header);
  }
  EXPECT_EQ(std::string(dir_read.comment().data, dir_read.comment().size), "comment");

  // A directory of its own, apart from p.zip and p.exe.
  ScratchDir out;
  ASSERT_TRUE(orvanel::sfx::ExtractArchive(&source, out.path().c_str(), &message))
      << message.c_str();
  for (const TestEntry& e : Entries()) {
    EXPECT_EQ(ReadFile(out / e.name), e.data) << e.name;
  }
}

TEST(SelfExtractorTest, DataInFrontOfTheArchiveIsDropped) {
  ScratchDir dir;
  const TestZip zip = BuildTestZip(Entries());
  // The 16 bytes in front must not be carried over: the size expected below is the new program
  // plus the bare archive.
  WriteFile(dir / "p.zip", "an older program" + zip.bytes);
  std::string error;
  ASSERT_TRUE(Make(dir / "p.zip", dir / "p.exe", &error)) << error;
  EXPECT_EQ(ReadFile(dir / "p.exe").size(), FakeProgram().size() + zip.bytes.size());
}

TEST(SelfExtractorTest, ReplacesExistingProgram) {
  ScratchDir dir;
  WriteFile(dir / "p.zip", BuildTestZip(Entries()).bytes);
  WriteFile(dir / "p.exe", "old");
  std::string error;
  ASSERT_TRUE(Make(dir / "p.zip", dir / "p.exe", &error)) << error;
  EXPECT_EQ(ReadFile(dir / "p.exe").substr(0, FakeProgram().size()), FakeProgram());
  // The exact listing also shows that no temporary file is left next to the output.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"p.exe", "p.zip"}));
}

TEST(SelfExtractorTest, ProgramIsExecutableOnLinux) {
  if (OnWindows()) GTEST_SKIP() << "Windows has no execute bits";
  ScratchDir dir;
  WriteFile(dir / "p.zip", BuildTestZip(Entries()).bytes);
  std::string error;
  ASSERT_TRUE(Make(dir / "p.zip", dir / "p.exe", &error)) << error;
  const auto perms = std::filesystem::status(dir / "p.exe").permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
}

TEST(SelfExtractorTest, DamagedOrMissingArchiveMakesNoProgram) {
  const TestZip good = BuildTestZip(Entries());
  TestZip bad_local = good;
  // The central directory still reads well here, so the fault is found only by following the
  // entry's offset to its local header.
  bad_local.Set32(bad_local.entries[1].local_header, 0);  // no signature
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", good.bytes.substr(0, good.bytes.size() - 3)},
      {"not an archive", "just text"},
      {"broken local header", bad_local.bytes}};
  for (const auto& c : cases) {
    ScratchDir dir;
    WriteFile(dir / "p.zip", c.second);
    std::string error;
    EXPECT_FALSE(Make(dir / "p.zip", dir / "p.exe", &error)) << c.first;
    // The error has to name the input, so that the user can tell which file is at fault.
    EXPECT_NE(error.find("p.zip"), std::string::npos) << error;
    // Just the input remains: neither a partial program nor a temporary file.
    EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"p.zip"}) << c.first;
  }
  // A missing input is tested apart from the table, whose loop writes p.zip for each case.
  ScratchDir empty;
  std::string error;
  EXPECT_FALSE(Make(empty / "none.zip", empty / "none.exe", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_TRUE(ListDir(empty.path()).empty());
}

}  // namespace
}  // namespace orvanel_test
