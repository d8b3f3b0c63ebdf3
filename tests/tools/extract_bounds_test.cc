// A package declares no more than a catalog can hold: sizes beyond their
// file's bound, entries that share their bytes and a package file larger
// than any catalog's are refused from their headers, before the data is
// inflated, and nothing is written.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fsbase/catalog_files.h"
#include "fsbase/message.h"
#include "sfx/extract.h"
#include "support/test_support.h"
#include "test_zip_helper.h"
#include "zip/byte_source.h"

namespace orvanel_test {
namespace {

using orvanel::fsbase::CatalogFileAt;

struct Refusal {
  bool ok;
  std::string message;
  uint64_t bytes_read;
};

Refusal ExtractCounting(const std::string& bytes, const std::string& target) {
  orvanel::zip::ByteSource source(bytes.data(), bytes.size());
  orvanel::fsbase::Message error;
  const bool ok = orvanel::sfx::ExtractArchive(&source, target.c_str(), &error);
  return {ok, error.c_str(), source.bytes_read()};
}

// What reading the directory costs: the end record's search and the
// directory itself.
uint64_t DirectoryCost(const TestZip& zip) {
  return (zip.bytes.size() - zip.directory) + 22 + 0xFFFF;
}

TEST(ExtractBounds, EachFileIsBoundByWhatItsFormatHolds) {
  // The data files' bounds: the longest header, the records each with its
  // lock byte, and the end mark within the lock byte 0x7FFFFFFE; the record
  // lengths are those of the tables' layout.
  EXPECT_EQ(CatalogFileAt(0).max_size, 456u + 7134495u * 300u + 1u);
  EXPECT_EQ(CatalogFileAt(4).max_size, 360u + 58040088u * 36u + 1u);
  // The category index: 8 pages and two for each 17 of its keys.
  EXPECT_EQ(CatalogFileAt(1).max_size, 512u * (8 + 2 * 419677u));
  for (size_t i = 0; i < orvanel::fsbase::kCatalogFileCount; ++i) {
    EXPECT_LE(CatalogFileAt(i).max_size, 0x7FFFFFFEu) << i;
    EXPECT_GE(CatalogFileAt(i).max_size, 1u << 28) << i;
  }
  // As doc/package-bounds.md says.
  EXPECT_EQ(orvanel::fsbase::MaxCatalogBytes(), 13545776520u);
  EXPECT_LT(orvanel::fsbase::MaxCatalogBytes(), orvanel::fsbase::MaxPackageBytes());
  EXPECT_LT(orvanel::fsbase::MaxPackageBytes(), uint64_t{16} << 30);
}

// The tables of an independent engine's catalog have the header and
// record lengths the bounds are computed from.
TEST(ExtractBounds, TheLayoutsLengthsAreTheFilesOwn) {
  const struct {
    const char* file;
    unsigned fields, record;
  } tables[] = {{"CAT_01a2.dbf", 5, 300},
                {"SVC_01a2.dbf", 5, 300},
                {"BRDC01a2.dbf", 2, 36},
                {"DPAT01a2.dbf", 3, 16}};
  for (const auto& t : tables) {
    const std::string bytes = ReadFile(FixturesDir() + "/xbase/n500/" + t.file);
    ASSERT_GE(bytes.size(), 32u);
    const auto le16 = [&](size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                   static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    EXPECT_GE(le16(8), 32 + 32 * t.fields + 1) << t.file;
    EXPECT_LE(le16(8), 32 + 32 * t.fields + 1 + 263) << t.file;
    EXPECT_EQ(le16(10), t.record) << t.file;
  }
}

struct Bomb {
  const char* name;
  TestZip (*make)();
  const char* message;
};

void PrintTo(const Bomb& c, std::ostream* os) { *os << c.name; }

class ExtractBomb : public ::testing::TestWithParam<Bomb> {};

// Refused from the headers: the bytes read are those of the directory and
// the few local headers, far fewer than the data's.
TEST_P(ExtractBomb, IsRefusedBeforeItsDataIsReadAndWritesNothing) {
  ScratchDir scratch;
  const TestZip zip = GetParam().make();
  const Refusal r = ExtractCounting(zip.bytes, scratch / "target");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find(GetParam().message), std::string::npos) << r.message;
  EXPECT_LT(r.bytes_read, DirectoryCost(zip) + 8 * 1024) << r.message;
  EXPECT_TRUE(ListDir(scratch.path()).empty());
}

// A large stream at the front, whose reading would show in the count.
std::vector<TestEntry> HeavyCatalog() {
  std::vector<TestEntry> entries = CatalogWith("CAT_0012.dbf", NoiseBytes(200000, 7), false);
  return entries;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractBomb,
    ::testing::Values(
        // Every entry declaring more than its file can be: 8 x 4 GB.
        Bomb{"DeclaredSizesBeyondTheFiles",
             [] {
               TestZip z = BuildTestZip(CatalogWith("CAT_0012.cdx", std::string(1 << 20, '\0')));
               for (const TestZip::Layout& e : z.entries)
                 z.Set32(e.central_header + 24, 0xFFFFFFF0u);
               return z;
             },
             "\"CAT_0012.dbf\": it declares 4294967280 bytes, more than the category table's "
             "data file can hold"},
        Bomb{"IndexDeclaredBeyondItsBound",
             [] {
               TestZip z = BuildTestZip(CatalogEntries());
               z.Set32(z.entries[1].central_header + 24,
                       static_cast<uint32_t>(CatalogFileAt(1).max_size + 1));
               return z;
             },
             "\"CAT_0012.cdx\": it declares"},
        // Every entry's header pointing at the first one's data: one stream
        // read eight times over.
        Bomb{"EntriesSharingOneStream",
             [] {
               TestZip z = BuildTestZip(HeavyCatalog());
               for (size_t i = 1; i < z.entries.size(); ++i) {
                 z.Set32(z.entries[i].central_header + 42,
                         static_cast<uint32_t>(z.entries[0].local_header));
               }
               return z;
             },
             "\"CAT_0012.cdx\" overlaps the entry before it"},
        // A second entry whose local header is quoted inside the first
        // one's stored data.
        Bomb{"HeaderQuotedInsideAnotherEntrysData",
             [] {
               TestZip z = BuildTestZip(HeavyCatalog());
               z.Set32(z.entries[1].central_header + 42,
                       static_cast<uint32_t>(z.entries[0].data + 1000));
               return z;
             },
             "overlaps the entry before it"},
        Bomb{"EntriesOutOfOrder",
             [] {
               std::vector<TestEntry> e = HeavyCatalog();
               std::swap(e[0], e[1]);
               TestZip z = BuildTestZip(e);
               // The directory lists them in the other order than the file.
               std::string first =
                   z.bytes.substr(z.entries[0].central_header,
                                  z.entries[1].central_header - z.entries[0].central_header);
               std::string second =
                   z.bytes.substr(z.entries[1].central_header,
                                  z.entries[2].central_header - z.entries[1].central_header);
               z.bytes.replace(z.entries[0].central_header, first.size() + second.size(),
                               second + first);
               return z;
             },
             "lies before it"},
        // More compressed bytes than any encoder makes for the size.
        Bomb{"CompressedFarBeyondItsSize",
             [] {
               TestZip z = BuildTestZip(HeavyCatalog());
               z.Set32(z.entries[0].central_header + 24, 1000);
               return z;
             },
             "compressed bytes are more than 1000 bytes ever need"},
        // The most entries the format allows: refused at the ninth.
        Bomb{"AllTheEntriesTheFormatAllows",
             [] {
               std::vector<TestEntry> e = CatalogEntries();
               while (e.size() < 0xFFFE) e.push_back({"CAT_0012.dbf", "", false});
               return BuildTestZip(e);
             },
             "\"CAT_0012.dbf\": its name appears twice"}),
    [](const ::testing::TestParamInfo<Bomb>& info) { return info.param.name; });

// Letters from a four-letter alphabet: deflate makes about a quarter of them.
std::string FourLetters(size_t n) {
  std::string text(n, 'a');
  uint32_t state = 12345;
  for (char& c : text) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>('a' + ((state >> 16) & 3));
  }
  return text;
}

// Inflating stops at the declared size: a stream that inflates to far more
// than it declares is refused once it passes that size, with the rest of
// its compressed bytes never read.
TEST(ExtractBounds, InflatingStopsAtTheDeclaredSize) {
  ScratchDir scratch;
  TestZip zip = BuildTestZip(CatalogWith("CAT_0012.dbf", FourLetters(4 << 20)));
  const size_t compressed = zip.entries[0].data_size;
  ASSERT_GT(compressed, 512u * 1024);
  zip.Set32(zip.entries[0].central_header + 24, static_cast<uint32_t>(compressed));
  const Refusal r = ExtractCounting(zip.bytes, scratch / "t");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("holds more data than its declared size"), std::string::npos)
      << r.message;
  EXPECT_LT(r.bytes_read, DirectoryCost(zip) + compressed / 2);
  EXPECT_TRUE(ListDir(scratch.path()).empty());
}

// A file larger than any catalog's package is refused before a byte of it
// is read (a sparse file: it takes no room).
TEST(ExtractBounds, PackageLargerThanTheBoundIsNotRead) {
  ScratchDir scratch;
  const std::string big = scratch / "big.exe";
  WriteFile(big, BuildTestZip(CatalogEntries()).bytes);
  std::error_code error;
  std::filesystem::resize_file(big, orvanel::fsbase::MaxPackageBytes() + 1, error);
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  orvanel::zip::ByteSource source;
  orvanel::fsbase::Message message;
  ASSERT_TRUE(source.OpenFile(big.c_str(), &message)) << message.c_str();
  EXPECT_FALSE(orvanel::sfx::ExtractArchive(&source, (scratch / "t").c_str(), &message));
  EXPECT_NE(std::string(message.c_str()).find("more than a catalog's package can be"),
            std::string::npos)
      << message.c_str();
  EXPECT_EQ(source.bytes_read(), 0u);
  EXPECT_EQ(ListDir(scratch.path()), std::vector<std::string>{"big.exe"});
}

}  // namespace
}  // namespace orvanel_test
