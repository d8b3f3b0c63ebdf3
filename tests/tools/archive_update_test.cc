/*
 * Checks UpdateArchive on real files in scratch directories. A typical test writes files, calls
 * Update with name patterns, then reads the archive back through the zip reader and compares
 * names, order and contents with what is on disk. The refusals are checked from both sides: the
 * message, and mostly also what the directory holds afterwards. The archive usually lies in the
 * directory being packed, so the patterns can match it too. One test measures entry sizes against
 * plain zlib, and the last covers the naming rule alone.
 */
#include "pkzip/archive_update.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "fsbase/file_util.h"
#include "sfx/extract.h"
#include "support/test_support.h"
#include "test_zip_helper.h"
#include "zip/byte_source.h"
#include "zip/zip_reader.h"
#include "zip/zip_writer.h"

namespace orvanel_test {
namespace {

using orvanel::pkzip::ArchivePathFor;
using orvanel::pkzip::UpdateArchive;
using orvanel::pkzip::UpdateOptions;

// The archive's entries in order, each with its decoded contents.
std::vector<std::pair<std::string, std::string>> ReadArchive(const std::string& path) {
  orvanel::zip::ByteSource source;
  orvanel::zip::Directory dir;
  orvanel::fsbase::Message error;
  std::vector<std::pair<std::string, std::string>> out;
  // An archive that cannot be opened or read fails the test and gives an empty list, so the
  // caller's comparison runs without a crash.
  if (!source.OpenFile(path.c_str(), &error) || !dir.Read(&source, &error)) {
    ADD_FAILURE() << error.c_str();
    return out;
  }
  for (const orvanel::zip::Entry& e : dir) {
    std::string data;
    uint64_t offset = 0;
    // The lambda captures nothing, so that it can serve as a plain function; the string travels
    // through ctx. It appends, so contents that arrive in several pieces are joined in order.
    const orvanel::zip::Sink sink{
        [](void* ctx, const unsigned char* p, size_t n, orvanel::fsbase::Message*) {
          static_cast<std::string*>(ctx)->append(reinterpret_cast<const char*>(p), n);
          return true;
        },
        &data};
    // LocateData has to come first, since it fills in the offset that DecodeEntry reads from. If
    // either fails the entry is still listed, with whatever was decoded, so the names after it
    // keep their places.
    if (!orvanel::zip::LocateData(&source, dir, e, &offset, &error) ||
        !orvanel::zip::DecodeEntry(&source, e, offset, &sink, &error)) {
      ADD_FAILURE() << error.c_str();
    }
    out.emplace_back(std::string(e.name, e.name_size), data);
  }
  return out;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  return names;
}

// The default budget is taken from a fresh UpdateOptions, so tests that don't pass one run with
// the library's own value. Files are looked for in `dir`, while `archive` is a full path of its
// own.
bool Update(const ScratchDir& dir, const std::string& archive, std::vector<std::string> patterns,
            std::string* error, uint64_t ahead_budget = UpdateOptions().ahead_budget) {
  UpdateOptions o;
  o.archive = archive;
  o.patterns = std::move(patterns);
  o.directory = dir.path();
  o.ahead_budget = ahead_budget;
  return UpdateArchive(o, error);
}

TEST(ArchiveUpdateTest, CreatesArchiveOfEveryFileInNameOrder) {
  ScratchDir dir;
  WriteFile(dir / "b.dbf", std::string(10000, 'b'));
  WriteFile(dir / "a.cdx", NoiseBytes(5000, 7));
  WriteFile(dir / "README", "no extension");
  WriteFile(dir / "empty", "");
  // Matches the pattern by name but is a directory, so it must not appear among the entries.
  std::filesystem::create_directory(dir / "subdir");
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "out.zip", {"*.*"}, &error)) << error;
  const auto entries = ReadArchive(dir / "out.zip");
  // Order is by byte value, which puts the capital R of README before the small letters. "*.*" is
  // expected to take names without a dot as well, and an empty file gets an entry too.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"README", "a.cdx", "b.dbf", "empty"}));
  for (const auto& e : entries) {
    EXPECT_EQ(e.second, ReadFile(dir / e.first)) << e.first;
  }
}

// Many large files are compressed on several threads; with a small budget
// some are deflated straight into the archive instead. Either way each
// entry must hold its own file, in archive order; so must the files just
// at and past the length on which the stream settings are tried.
TEST(ArchiveUpdateTest, CompressesAheadOrStreamingAlike) {
  ScratchDir dir;
  std::vector<std::string> names;
  // The two sizes on either side of the limit: exactly kDeflateTrialBytes, and one byte more.
  for (uint64_t extra : {0, 1}) {
    const std::string name = "s" + std::to_string(extra) + ".dbf";
    const size_t size = static_cast<size_t>(orvanel::zip::kDeflateTrialBytes + extra);
    // The first half packs very well and the rest hardly at all; substr cuts the joined string
    // back to exactly `size` bytes.
    WriteFile(dir / name, (std::string(size / 2, 'x') + NoiseBytes(size, 3)).substr(0, size));
    names.push_back(name);
  }
  for (int i = 0; i < 12; ++i) {
    // Starting at 10 keeps all the numbers at two digits, so name order is also number order (t10
    // to t21); "t2" would sort after "t10". The list can then serve as the expected order.
    const std::string name = "t" + std::to_string(10 + i) + ".dbf";
    WriteFile(dir / name,
              std::string(600000 + i * 1000, ' ') + NoiseBytes(400000, static_cast<unsigned>(i)));
    names.push_back(name);
  }
  // The twelve t files are 1000000 to 1011000 bytes long, 12066000 together. 256 MiB is far more
  // than that, 3000000 is less than any three of them, and 0 leaves no budget at all.
  for (uint64_t budget : {uint64_t{256} << 20, uint64_t{3000000}, uint64_t{0}}) {
    std::string error;
    // Without this the second and third rounds would update the archive of the round before
    // instead of making a new one.
    std::filesystem::remove(dir / "big.zip");
    ASSERT_TRUE(Update(dir, dir / "big.zip", {"*.dbf"}, &error, budget)) << error;
    const auto entries = ReadArchive(dir / "big.zip");
    EXPECT_EQ(Names(entries), names) << "budget " << budget;
    for (const auto& e : entries) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of contents.
      EXPECT_TRUE(e.second == ReadFile(dir / e.first)) << e.first << ", budget " << budget;
    }
  }
}

// Each table file is packed no larger than zlib's smallest level with its
// default settings makes it, and the catalog as a whole smaller: the
// writer's choice of settings gains and never loses.
TEST(ArchiveUpdateTest, TablesPackNoLargerThanZlibsDefaultsAtLevel9) {
  ScratchDir dir;
  CopyDirFiles(FixturesDir() + "/xbase/n500", dir.path());
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "out.zip", {"*.*"}, &error)) << error;
  orvanel::zip::ByteSource source;
  orvanel::zip::Directory archive;
  orvanel::fsbase::Message message;
  ASSERT_TRUE(source.OpenFile((dir / "out.zip").c_str(), &message) &&
              archive.Read(&source, &message))
      << message.c_str();
  ASSERT_EQ(archive.size(), 8u);
  uint64_t ours = 0, defaults = 0;
  for (const orvanel::zip::Entry& e : archive) {
    const std::string name(e.name, e.name_size);
    std::string contents = ReadFile(dir / name);
    z_stream z{};
    // Negative window bits make zlib write a raw deflate stream without its own header and
    // checksum, which is the form a ZIP entry holds; otherwise the sizes would not compare like
    // for like.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialized stream, and a buffer of that size lets a single deflate
    // call with Z_FINISH reach Z_STREAM_END.
    std::string packed(deflateBound(&z, contents.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(contents.data());
    z.avail_in = static_cast<uInt>(contents.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    EXPECT_LE(e.compressed_size, z.total_out) << name;
    ours += e.compressed_size;
    defaults += z.total_out;
    deflateEnd(&z);
  }
  // Single files may come out equal, but at least one must be smaller.
  EXPECT_LT(ours, defaults);
}

// The file's time goes into the entry; extraction gives it back.
TEST(ArchiveUpdateTest, EntryKeepsTheFileTime) {
  ScratchDir dir;
  for (const std::string& name : CatalogNames()) WriteFile(dir / name, "timed");
  // The time field of a ZIP entry counts in steps of two seconds, so an odd second could come back
  // changed.
  const int64_t when = 1700000000;  // an even second in 2023
  // Set after the files are written, since writing would replace the time.
  ASSERT_TRUE(orvanel::fsbase::SetModificationTime((dir / "SVC_0012.dbf").c_str(), when));
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "t.zip", {"*.*"}, &error)) << error;
  // A second directory, so the time checked belongs to the extracted file and not to the one
  // packed.
  ScratchDir out;
  orvanel::zip::ByteSource source;
  orvanel::fsbase::Message message;
  ASSERT_TRUE(source.OpenFile((dir / "t.zip").c_str(), &message));
  ASSERT_TRUE(orvanel::sfx::ExtractArchive(&source, out.path().c_str(), &message))
      << message.c_str();
  EXPECT_EQ(orvanel::fsbase::Stat((out / "SVC_0012.dbf").c_str()).mtime, when);
}

TEST(ArchiveUpdateTest, NonAsciiNamesAreMarkedUtf8) {
  ScratchDir dir;
  const std::string name = "caf\xc3\xa9.txt";
  // u8path reads the name as UTF-8 on every platform; a plain std::string path would be taken in
  // the local code page on Windows.
  std::ofstream(std::filesystem::u8path(dir / name)) << "coffee";
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "u.zip", {"*.*"}, &error)) << error;
  orvanel::zip::ByteSource source;
  orvanel::zip::Directory archive;
  orvanel::fsbase::Message message;
  ASSERT_TRUE(source.OpenFile((dir / "u.zip").c_str(), &message) && archive.Read(&source, &message))
      << message.c_str();
  ASSERT_EQ(archive.size(), 1u);
  EXPECT_EQ(std::string(archive[0].name, archive[0].name_size), name);
  EXPECT_NE(archive[0].flags & orvanel::zip::kFlagUtf8Name, 0);
}

TEST(ArchiveUpdateTest, TakesOnlyMatchingFiles) {
  ScratchDir dir;
  for (const char* name : {"CAT_0012.dbf", "CAT_0012.CDX", "SVC_0012.dbf", "svclut.txt"}) {
    WriteFile(dir / name, name);
  }
  std::string error;
  // Both patterns differ in case from files they must match. CAT_0012.dbf fits both and must be
  // packed once; svclut.txt fits neither.
  ASSERT_TRUE(Update(dir, dir / "t.zip", {"cat_*.*", "*.DBF"}, &error)) << error;
  EXPECT_EQ(Names(ReadArchive(dir / "t.zip")),
            (std::vector<std::string>{"CAT_0012.CDX", "CAT_0012.dbf", "SVC_0012.dbf"}));
}

// The first archive holds a, b and c. Before the second run a.txt is deleted, c.txt grows, and two
// files appear of which the patterns name only one; b.txt is still on disk but not named.
// "0new.txt" would sort first by name, so finding it last shows that new entries go to the end.
TEST(ArchiveUpdateTest, UpdateReplacesInPlaceKeepsOthersAddsNew) {
  ScratchDir dir;
  WriteFile(dir / "b.txt", "b, first");
  WriteFile(dir / "c.txt", "c, first");
  WriteFile(dir / "a.txt", "a, first");
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "u.zip", {"*.txt"}, &error)) << error;

  std::filesystem::remove(dir / "a.txt");
  WriteFile(dir / "c.txt", "c, second and longer");
  WriteFile(dir / "0new.txt", "new");
  WriteFile(dir / "z.dat", "not matching");
  ASSERT_TRUE(Update(dir, dir / "u.zip", {"c.txt", "0new.txt"}, &error)) << error;

  // Old order kept (a, b, c), c replaced, a kept though its file is gone,
  // the new file added at the end.
  EXPECT_EQ(ReadArchive(dir / "u.zip"),
            (std::vector<std::pair<std::string, std::string>>{{"a.txt", "a, first"},
                                                              {"b.txt", "b, first"},
                                                              {"c.txt", "c, second and longer"},
                                                              {"0new.txt", "new"}}));
}

TEST(ArchiveUpdateTest, UpdateKeepsEntriesWrittenByOtherTools) {
  ScratchDir dir;
  // The expected contents below come from a second call, so NoiseBytes must give the same bytes
  // for the same arguments.
  const TestZip other =
      BuildTestZip({{"kept.bin", NoiseBytes(4000, 9), false}, {"kept.txt", "deflated"}});
  WriteFile(dir / "o.zip", other.bytes);
  WriteFile(dir / "added.txt", "added");
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "o.zip", {"added.txt"}, &error)) << error;
  EXPECT_EQ(
      ReadArchive(dir / "o.zip"),
      (std::vector<std::pair<std::string, std::string>>{
          {"kept.bin", NoiseBytes(4000, 9)}, {"kept.txt", "deflated"}, {"added.txt", "added"}}));
}

TEST(ArchiveUpdateTest, ArchiveNeverHoldsItselfNorLeftoverTemporaries) {
  ScratchDir dir;
  WriteFile(dir / "data.txt", "data");
  // The archive's name plus ".pkzip-tmp"; it also matches "*.*", so only its name can keep it out.
  WriteFile(dir / "self.zip.pkzip-tmp", "left by an interrupted run");
  std::string error;
  ASSERT_TRUE(Update(dir, dir / "self.zip", {"*.*"}, &error)) << error;
  // Updating again, the archive now exists among the matching files.
  ASSERT_TRUE(Update(dir, dir / "self.zip", {"*.*"}, &error)) << error;
  EXPECT_EQ(Names(ReadArchive(dir / "self.zip")), std::vector<std::string>{"data.txt"});
}

TEST(ArchiveUpdateTest, NothingToDoIsAnErrorAndMakesNoArchive) {
  ScratchDir dir;
  std::string error;
  // There are no files at all here; the second half has one that the pattern does not match. In
  // both cases neither an archive nor a temporary file may remain.
  EXPECT_FALSE(Update(dir, dir / "none.zip", {"*.*"}, &error));
  EXPECT_NE(error.find("nothing to do"), std::string::npos) << error;
  EXPECT_TRUE(ListDir(dir.path()).empty());

  WriteFile(dir / "x.txt", "x");
  EXPECT_FALSE(Update(dir, dir / "none.zip", {"*.dbf"}, &error));
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{"x.txt"});
}

TEST(ArchiveUpdateTest, DamagedArchiveIsLeftUntouched) {
  ScratchDir dir;
  // A ZIP's directory stands at its end. The local header alone takes 30 bytes, so the first 40
  // stop before the directory and the file cannot be read as an archive.
  const std::string damaged = BuildTestZip({{"a", "a"}}).bytes.substr(0, 40);
  WriteFile(dir / "bad.zip", damaged);
  WriteFile(dir / "x.txt", "x");
  std::string error;
  EXPECT_FALSE(Update(dir, dir / "bad.zip", {"*.txt"}, &error));
  EXPECT_NE(error.find("bad.zip"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(dir / "bad.zip"), damaged);
  // The full listing also shows that no temporary file was left beside the archive.
  EXPECT_EQ(ListDir(dir.path()), (std::vector<std::string>{"bad.zip", "x.txt"}));
}

TEST(ArchiveUpdateTest, FileOf4GiBIsRefusedBeforeAnyWork) {
  if (OnWindows()) GTEST_SKIP() << "needs a sparse file";
  ScratchDir dir;
  WriteFile(dir / "small.txt", "small");
  WriteFile(dir / "huge.dbf", "");
  // 2^32 bytes is one more than a 32-bit size field can hold. Growing the file this way writes no
  // data, so where sparse files are supported it takes hardly any disk space.
  std::filesystem::resize_file(dir / "huge.dbf", uint64_t{1} << 32);
  std::string error;
  EXPECT_FALSE(Update(dir, dir / "h.zip", {"*.*"}, &error));
  EXPECT_NE(error.find("huge.dbf is 4 GiB or larger"), std::string::npos) << error;
  // small.txt could have been packed, yet one file that is too large stops the whole run.
  EXPECT_FALSE(FileExists(dir / "h.zip"));
}

TEST(ArchiveUpdateTest, ArchiveThatIsADirectoryIsRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "d.zip");
  WriteFile(dir / "x.txt", "x");
  std::string error;
  EXPECT_FALSE(Update(dir, dir / "d.zip", {"*.*"}, &error));
  EXPECT_NE(error.find("is not a file"), std::string::npos) << error;
}

TEST(ArchiveUpdateTest, ArchiveNameGetsZipExtensionWhenItHasNone) {
  // Only a dot within the last path component counts, so "dir.d/name" still gets ".zip". A leading
  // dot does not start an extension, a trailing dot is not doubled ("name." gives "name.zip"), and
  // an extension that is there stays, whatever it is or however it is written.
  const std::pair<const char*, const char*> cases[] = {
      {"CTLG0012.zip", "CTLG0012.zip"}, {"CTLG0012", "CTLG0012.zip"},
      {"out.ZIP", "out.ZIP"},           {"dir.d/name", "dir.d/name.zip"},
      {"dir\\name", "dir\\name.zip"},   {"name.", "name.zip"},
      {".hidden", ".hidden.zip"},       {"a.b.c", "a.b.c"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ArchivePathFor(c.first), c.second) << c.first;
  }
}

}  // namespace
}  // namespace orvanel_test
