// File::Update on a writer's file: stores through the mapping (where the
// file system allows one) must be what every reader reads at once, must
// never change the file's size except where they reach past its end, and
// must not keep the file from being shortened (Windows refuses to shorten a
// file that has a mapped view).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/test_support.h"

namespace orvanel {
namespace {

using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;

// A file of a scratch directory, held as its writer holds it.
class FileUpdate : public ::testing::Test {
 protected:
  // False when the file could not be taken.
  bool Take(const std::string& name) {
    path = dir / name;
    File* file = nullptr;
    const LockRange range = {0x7FFFFFFE, 1, false};
    EXPECT_EQ(0u, File::OpenExclusive(path.c_str(), File::kOpenOrMake, &range, 1, &file).code());
    writer.reset(file);
    return file != nullptr;
  }

  ScratchDir dir;
  std::string path;
  std::unique_ptr<File> writer;
};

uint64_t SizeOf(File* file) {
  uint64_t size = 0;
  EXPECT_EQ(0u, file->Size(&size).code());
  return size;
}

// Bytes as a reader that opened the file on its own reads them now.
std::string ReadByAnother(const std::string& path, uint64_t offset, size_t n) {
  File* reader = nullptr;
  EXPECT_EQ(0u, File::Open(path.c_str(), File::kReadOnly, &reader).code());
  std::unique_ptr<File> hold(reader);
  std::string bytes(n, '\0');
  size_t got = 0;
  if (reader != nullptr) {
    EXPECT_EQ(0u, reader->Read(offset, &bytes[0], n, &got).code());
  }
  bytes.resize(got);
  return bytes;
}

struct UpdateCase {
  const char* what;
  uint64_t offset;
  size_t length;
  uint64_t size_after;  // of a file of 100 000 bytes
};

const UpdateCase kUpdates[] = {
    {"the first bytes", 0, 7, 100000},
    {"a page inside", 65536, 512, 100000},
    {"beyond the first mapping's reach", 99000, 512, 100000},
    {"the last byte", 99999, 1, 100000},
    {"across the end", 99800, 512, 100312},
    {"at the end", 100000, 512, 100512},
};

TEST_F(FileUpdate, ReadersSeeEachUpdateAtOnceAndTheSizeMovesOnlyPastTheEnd) {
  ASSERT_TRUE(Take("T.cdx"));
  const std::string start(100000, 'a');
  char fill = 'A';
  for (const UpdateCase& c : kUpdates) {
    SCOPED_TRACE(c.what);
    // The same file each time: the case before may have grown it.
    ASSERT_EQ(0u, writer->Truncate(start.size()).code());
    ASSERT_EQ(0u, writer->Write(0, start.data(), start.size()).code());
    const std::string bytes(c.length, fill++);
    ASSERT_EQ(0u, writer->Update(c.offset, bytes.data(), bytes.size()).code());
    EXPECT_EQ(c.size_after, SizeOf(writer.get()));
    EXPECT_EQ(bytes, ReadByAnother(path, c.offset, c.length));
    // The bytes around are as they were.
    if (c.offset > 0) {
      EXPECT_EQ("a", ReadByAnother(path, c.offset - 1, 1));
    }
    if (c.offset + c.length < 100000) {
      EXPECT_EQ("a", ReadByAnother(path, c.offset + c.length, 1));
    }
  }
}

// Patches of every small length, each where it lies, in one call; the
// bytes between and around them stay. Past what the file holds nothing is
// stored and the call says so.
TEST_F(FileUpdate, PatchesStoreTheirOwnBytesOnlyAndNothingPastTheEnd) {
  ASSERT_TRUE(Take("T.cdx"));
  std::string expected(8192, 'a');
  ASSERT_EQ(0u, writer->Write(0, expected.data(), expected.size()).code());
  std::string source;
  for (int i = 0; i < 40; ++i) source += static_cast<char>('A' + i);
  std::vector<FilePatch> patches;
  uint64_t at = 3;
  for (size_t n = 0; n <= 40; ++n, at += n + 5) {
    patches.push_back({at, reinterpret_cast<const uint8_t*>(source.data()), n});
    expected.replace(at, n, source, 0, n);
  }
  if (!writer->StorePatches(patches.data(), patches.size())) {
    GTEST_SKIP() << "this file system gives no mapping";
  }
  EXPECT_EQ(expected, ReadByAnother(path, 0, expected.size()));
  const FilePatch past[] = {{100, patches[5].bytes, 5}, {8190, patches[5].bytes, 5}};
  EXPECT_FALSE(writer->StorePatches(past, 2));
  EXPECT_EQ(expected, ReadByAnother(path, 0, 8192));
  EXPECT_EQ(8192u, SizeOf(writer.get()));
}

TEST_F(FileUpdate, AFileUpdatedThroughItsMappingCanBeShortenedAndGrowAgain) {
  ASSERT_TRUE(Take("T.dbf"));
  const std::string rows(8192, 'r');
  ASSERT_EQ(0u, writer->Write(0, rows.data(), rows.size()).code());
  ASSERT_EQ(0u, writer->Update(1, "count", 5).code());
  // What a failed insert, a repair or a zap does.
  ASSERT_EQ(0u, writer->Truncate(4096).code());
  EXPECT_EQ(4096u, SizeOf(writer.get()));
  ASSERT_EQ(0u, writer->Update(1, "again", 5).code());
  ASSERT_EQ(0u, writer->Write(4096, "tail", 4).code());
  ASSERT_EQ(0u, writer->Update(4096, "TA", 2).code());
  ASSERT_EQ(0u, writer->Truncate(0).code());
  EXPECT_EQ(0u, SizeOf(writer.get()));
  ASSERT_EQ(0u, writer->Write(0, "fresh", 5).code());
  ASSERT_EQ(0u, writer->Update(0, "F", 1).code());
  EXPECT_EQ(0u, writer->Sync().code());
  writer.reset();
  EXPECT_EQ("Fresh", ReadFile(path));
}

TEST_F(FileUpdate, AFileGrownPastAHoleTakesUpdatesBeyondIt) {
  ASSERT_TRUE(Take("T.cdx"));
  ASSERT_EQ(0u, writer->Write(0, "head", 4).code());
  ASSERT_EQ(0u, writer->Update(0, "H", 1).code());  // maps a 4-byte file
  // A write far past the end leaves a hole that has no blocks yet.
  ASSERT_EQ(0u, writer->Write(200000, "page", 4).code());
  ASSERT_EQ(0u, writer->Update(100000, "hole", 4).code());
  ASSERT_EQ(0u, writer->Update(200000, "P", 1).code());
  EXPECT_EQ(200004u, SizeOf(writer.get()));
  EXPECT_EQ("hole", ReadByAnother(path, 100000, 4));
  EXPECT_EQ("Page", ReadByAnother(path, 200000, 4));
  EXPECT_EQ("Head", ReadByAnother(path, 0, 4));
}

TEST_F(FileUpdate, AFileOpenedWithoutTheWritersHoldIsWrittenAsBefore) {
  path = dir / "T.dbf";
  File* file = nullptr;
  ASSERT_EQ(0u, File::Open(path.c_str(), File::kCreateTruncate, &file).code());
  std::unique_ptr<File> hold(file);
  ASSERT_EQ(0u, file->Write(0, "abcdef", 6).code());
  ASSERT_EQ(0u, file->Update(2, "CD", 2).code());
  ASSERT_EQ(0u, file->Update(5, "FG", 2).code());
  EXPECT_EQ("abCDeFG", ReadByAnother(path, 0, 16));
}

}  // namespace
}  // namespace orvanel
