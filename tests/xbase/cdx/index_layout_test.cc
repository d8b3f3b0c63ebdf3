// The bytes a new index file holds, checked against the documented
// one-tag example and the layout rules for names, options and pools.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/store_files.h"
#include "support/test_support.h"
#include "xbase/cdx/index_check_helper.h"
#include "xbase/cdx/index_file.h"
#include "xbase/cdx/index_page.h"

namespace {

using orvanel::IndexEntry;
using orvanel::IndexFile;
using orvanel_test::NumericEntries;
using orvanel_test::NumericTag;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;

// A file image from dump lines "offset: hex bytes"; everything else zero.
std::string Image(size_t size, const std::vector<std::string>& lines) {
  // Offsets left out of the dump stay zero, so comparing a whole file with the image also checks
  // that its unlisted bytes are zero.
  std::string image(size, '\0');
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string offset_text;
    in >> offset_text;
    // Base 16 parsing stops at the colon, so "a10:" gives 0xA10. The bytes that follow must stay
    // inside `size`, because the writes through `operator[]` are not bounds-checked.
    size_t offset = std::stoul(offset_text, nullptr, 16);
    std::string byte;
    while (in >> byte) image[offset++] = static_cast<char>(std::stoul(byte, nullptr, 16));
  }
  return image;
}

// The documented table of three IDs, one tag CATID on ID with the
// .NOT. DELETED() filter.
const std::vector<std::string> kCatsDump = {
    "000: 00 04 00 00 00 00 00 00 00 00 00 00 0a 00 e0 01",
    "1f0: 00 00 00 00 00 00 00 00 01 00 01 00 00 00 01 00",
    "400: 03 00 01 00 ff ff ff ff ff ff ff ff e0 01 ff ff",
    "410: 00 00 0f 0f 10 04 04 03 00 06 50 00 00 00 00 00",
    "5f0: 00 00 00 00 00 00 00 00 00 00 00 43 41 54 49 44",
    "600: 00 0a 00 00 00 00 00 00 00 00 00 00 08 00 68 01",
    "7f0: 00 00 00 00 00 00 00 00 03 00 10 00 00 00 03 00",
    "800: 49 44 00 2e 4e 4f 54 2e 20 44 45 4c 45 54 45 44",
    "810: 28 29 00",
    "a00: 03 00 03 00 ff ff ff ff ff ff ff ff db 01 ff ff",
    "a10: 00 00 0f 0f 10 04 04 03 01 00 60 02 00 70 03 00",
    "a20: 61",
    "bf0: 00 00 00 00 00 00 00 00 00 00 00 00 08 c0 bf f0",
};

// In the leaf at 0xA00 the bytes "03 00 61" are record 3, with one key byte shared with the key
// before (low four bits) and six trailing zero bytes dropped (high four bits). One byte of the
// 8-byte key is left to store, 08. Keys fill the page from its end backwards, hence "08 c0 bf f0"
// for records 3, 2 and 1. The free space is 488 - 3 * 3 - (2 + 1 + 1) = 475, stored as "db 01".
TEST(IndexLayout, DocumentedExampleComesOutByteForByte) {
  ScratchDir dir;
  std::string path = dir / "CATS.cdx";
  orvanel_test::IndexAt raw;
  // Given out of order: the file holds them sorted.
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("CATID"),
                                        NumericEntries({{3, 3}, {1, 1}, {2, 2}}), &raw)
                .code(),
            0u);
  raw.reset();
  EXPECT_EQ(ReadFile(path), Image(3072, kCatsDump));
}

// Starts from an empty tag and grows it, so the insert path has to pack the leaf exactly as
// creation from a full list does.
TEST(IndexLayout, InsertingOneByOneGivesTheSameBytes) {
  ScratchDir dir;
  std::string path = dir / "CATS.cdx";
  orvanel_test::IndexAt raw;
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("CATID"), {}, &raw).code(), 0u);
  orvanel_test::IndexAt index = std::move(raw);
  for (const IndexEntry& e : NumericEntries({{1, 1}, {2, 2}, {3, 3}})) {
    ASSERT_EQ(index->Insert(e).code(), 0u);
  }
  // The index is still held here, so every insert must already have reached the file without a
  // close.
  EXPECT_EQ(ReadFile(path), Image(3072, kCatsDump));
}

// With key 2 absent, key 3 is compared with key 1. C0 08 and BF F0 differ in their first byte, so
// nothing is shared and both bytes of key 3 are stored.
TEST(IndexLayout, DeletedRowLeftOutRepacksTheLeaf) {
  ScratchDir dir;
  std::string path = dir / "CATS.cdx";
  orvanel_test::IndexAt raw;
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("CATID"),
                                        NumericEntries({{1, 1}, {3, 3}}), &raw)
                .code(),
            0u);
  raw.reset();
  std::string image = ReadFile(path);
  // 3072 bytes are six 512-byte blocks. The check is fatal because the lines below index into the
  // image at fixed offsets.
  ASSERT_EQ(image.size(), 3072u);
  // Record 3 now follows record 1 directly: no shared byte, new bytes C0 08.
  EXPECT_EQ(image.substr(0xA18, 6), std::string("\x01\x00\x60\x03\x00\x60", 6));
  EXPECT_EQ(image.substr(0xBFC, 4), std::string("\xC0\x08\xBF\xF0", 4));
  // Each entry costs three bytes of entry data and two key bytes, so 488 - 5 - 5 leaves 478 bytes
  // free.
  EXPECT_EQ(orvanel::LoadLe16(reinterpret_cast<const uint8_t*>(&image[0xA0C])),
            488u - (3 + 2) - (3 + 2));
}

TEST(IndexLayout, NamesOptionsAndPools) {
  // The pools hold NUL bytes, so they are built with explicit lengths; without them the string
  // would end after "ID". The key text and its NUL take three bytes, so the filter starts at 3.
  // Its length counts its own NUL: 15 + 1 = 16, or 1 for an empty filter.
  struct Case {
    const char* name;
    const char* filter;
    const char* stored_name;  // as the directory leaf keeps it
    uint8_t options;
    std::string pool;  // start of the tag's expression pool
    uint16_t for_start, for_length;
  } cases[] = {
      {"BroadcasterIdx", ".NOT. DELETED()", "BROADCASTE", 0x68,
       std::string("ID\0.NOT. DELETED()\0", 19), 3, 16},
      {"idIdx", "", "IDIDX", 0x60, std::string("ID\0\0", 4), 3, 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    orvanel_test::IndexAt raw;
    ASSERT_EQ(
        orvanel_test::CreateIndexAt(path.c_str(), NumericTag(c.name, c.filter), {}, &raw).code(),
        0u);
    raw.reset();
    std::string image = ReadFile(path);
    ASSERT_EQ(image.size(), 3072u) << c.name;
    // Plain char may be signed, and a byte such as 0xE0 would then compare as a negative number.
    const uint8_t* u = reinterpret_cast<const uint8_t*>(image.data());
    std::string stored = c.stored_name;
    // Only the name's own characters are stored, at the end of the leaf.
    EXPECT_EQ(image.substr(512 * 3 - stored.size(), stored.size()), stored) << c.name;
    // The two cases differ by 0x08, which is set only for the tag that has a filter.
    EXPECT_EQ(u[0x600 + 14], c.options) << c.name;
    EXPECT_EQ(u[14], 0xE0) << c.name;
    EXPECT_EQ(image.substr(0x800, c.pool.size()), c.pool) << c.name;
    EXPECT_EQ(orvanel::LoadLe16(u + 0x600 + 504), c.for_start) << c.name;
    EXPECT_EQ(orvanel::LoadLe16(u + 0x600 + 506), c.for_length) << c.name;
    // An empty tag is one root leaf with all its space free.
    EXPECT_EQ(orvanel::LoadLe16(u + 0xA00), 3u) << c.name;
    EXPECT_EQ(orvanel::LoadLe16(u + 0xA02), 0u) << c.name;
    EXPECT_EQ(orvanel::LoadLe16(u + 0xA0C), 488u) << c.name;

    raw.reset();
    // Opened by the name as first given, mixed case and longer than ten characters, although the
    // file holds only the upper-case, cut form.
    ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), c.name, false, &raw).code(), 0u) << c.name;
    orvanel_test::IndexAt index = std::move(raw);
    EXPECT_EQ(index->tag().name, stored);
    EXPECT_EQ(index->tag().key, "ID");
    EXPECT_EQ(index->tag().filter, c.filter);
  }
}

// Every definition starts from the same numeric tag and is changed in one respect, so that a
// refusal can be put down to that change.
TEST(IndexLayout, RefusedDefinitions) {
  auto with = [](auto change) {
    orvanel::TagDefinition tag = NumericTag("T");
    change(tag);
    return tag;
  };
  std::vector<orvanel::TagDefinition> refused = {
      with([](orvanel::TagDefinition& t) { t.name = ""; }),
      with([](orvanel::TagDefinition& t) { t.name = "A B"; }),
      with([](orvanel::TagDefinition& t) { t.key = ""; }),
      with([](orvanel::TagDefinition& t) { t.key = std::string(256, 'K'); }),
      with([](orvanel::TagDefinition& t) { t.filter = std::string(256, 'F'); }),
      with([](orvanel::TagDefinition& t) { t.key_length = 10; }),  // numeric must be 8
      with([](orvanel::TagDefinition& t) {
        // The tag becomes a text tag first, since a numeric one would already be refused for any
        // key length but 8. That leaves the length itself, 0 here and 241 in the next case, as the
        // reason.
        t.numeric = false;
        t.key_length = 0;
      }),
      with([](orvanel::TagDefinition& t) {
        t.numeric = false;
        t.key_length = 241;
      }),
  };
  ScratchDir dir;
  std::string path = dir / "T.cdx";
  for (size_t i = 0; i < refused.size(); ++i) {
    orvanel_test::IndexAt raw;
    EXPECT_EQ(orvanel_test::CreateIndexAt(path.c_str(), refused[i], {}, &raw).code(), 13u)
        << "case " << i;
    EXPECT_EQ(raw.get(), nullptr);
  }
  // Keys of the wrong length are a caller's mistake.
  orvanel_test::IndexAt raw;
  // "short" has five bytes where the numeric tag needs eight. The result is 87 and not the 13 of a
  // bad definition, so callers can tell the two apart.
  EXPECT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), {{"short", 1}}, &raw).code(),
            87u);
}

}  // namespace
