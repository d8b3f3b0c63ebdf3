// Damaged and hostile index files: each one is refused with 13 (at open or
// when its keys are read) or reads cleanly; none crashes, hangs or
// allocates beyond what its size justifies (run under the sanitizers).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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
using orvanel_test::NodeView;
using orvanel_test::NumericTag;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::TreeNodes;
using orvanel_test::WriteFile;

// Builds one good index image in memory, breaks copies of it, and feeds each copy to Exercise,
// which writes it to disk and opens, reads and searches it, read-only first and then writable with
// inserts. TwoLevels supplies the shared image together with its decoded nodes. The truncation
// test cuts that image, and the kDamage table patches single fields of it through the Put helpers.
// The last test builds a deeper tree of its own. The patches use fixed page offsets, so they hold
// only while a bulk build lays its pages out in this order.
void Put16(std::string& image, size_t at, uint32_t v) {
  orvanel::StoreLe16(reinterpret_cast<uint8_t*>(&image[at]), v);
}
void Put32(std::string& image, size_t at, uint32_t v) {
  orvanel::StoreLe32(reinterpret_cast<uint8_t*>(&image[at]), v);
}
// Child offsets in interior entries are stored high byte first, unlike the page header fields that
// the other two helpers patch.
void PutBe32(std::string& image, size_t at, uint32_t v) {
  orvanel::StoreBe32(reinterpret_cast<uint8_t*>(&image[at]), v);
}

// A two-level tree: an interior root at A00 over 17 leaves from C00 on.
struct Base {
  std::string image;
  std::vector<IndexEntry> entries;
  std::vector<NodeView> nodes;  // root first, then leaves in key order
};

// Built on first use and then shared by the tests, so callers must copy the image before changing
// it. The check inside is EXPECT because a gtest ASSERT returns without a value, which this lambda
// cannot do.
const Base& TwoLevels() {
  static const Base base = [] {
    Base b;
    ScratchDir dir;
    std::string path = dir / "base.cdx";
    for (uint32_t r = 1; r <= 2000; ++r) b.entries.push_back({orvanel::NumericKey(r), r});
    orvanel_test::IndexAt raw;
    EXPECT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), b.entries, &raw).code(),
              0u);
    // The index is released before its file is read back, so the image is taken from a file no
    // longer in use.
    raw.reset();
    b.image = ReadFile(path);
    b.nodes = TreeNodes(b.image, 0x600, orvanel::KeyForm{8, 0});
    return b;
  }();
  return base;
}

// Opens the image (read-only and writable), reads it, and for the writable
// one also adds keys. Returns the first failure (0 when all went well),
// after checking that every failure is 13 and that a clean read is sound.
unsigned long Exercise(const std::string& image, const std::string& what) {
  ScratchDir dir;
  std::string path = dir / "hostile.cdx";
  unsigned long first = 0;
  for (bool writable : {false, true}) {
    // Written again for each mode, so the writable pass starts from the damaged image itself and
    // not from whatever an earlier pass left.
    WriteFile(path, image);
    orvanel_test::IndexAt raw;
    unsigned long err = orvanel_test::OpenIndexAt(path.c_str(), "", writable, &raw).code();
    EXPECT_TRUE(err == 0 || err == 13) << what << ": open gave " << err;
    if (err != 0) {
      // A refused open must not hand out an index. The loop still goes on to the other mode, since
      // both have to hold up.
      EXPECT_EQ(raw.get(), nullptr);
      if (first == 0) first = err;
      continue;
    }
    orvanel_test::IndexAt index = std::move(raw);
    std::vector<IndexEntry> all;
    err = index->ReadAll(&all).code();
    EXPECT_TRUE(err == 0 || err == 13) << what << ": read gave " << err;
    if (err != 0 && first == 0) first = err;
    // Entries must rise strictly by key and then by record: equal keys are fine with records 1 and
    // 2, but the same pair twice fails. After a failed read the order is not checked.
    for (size_t i = 1; err == 0 && i < all.size(); ++i) {
      EXPECT_TRUE(all[i - 1].key < all[i].key ||
                  (all[i - 1].key == all[i].key && all[i - 1].record < all[i].record))
          << what;
    }
    // Only returning matters here, so the answers are dropped. The first key is in the base tree,
    // the second lies above its highest key, 2000, and both are looked up even when the read
    // failed.
    index->Contains({orvanel::NumericKey(1), 1});
    index->Contains({orvanel::NumericKey(1e6), 7});
    if (writable) {
      // A few keys in the middle, then enough at the end to split the
      // rightmost leaf, which moves pages around the right edge.
      std::vector<uint32_t> records = {5000, 3, 1000};
      for (uint32_t r = 10000; r < 10300; ++r) records.push_back(r);
      for (uint32_t r : records) {
        // Adding 0.5 puts a key between the whole-number ones, so record 3 goes in as 3.5. An
        // insert may be refused, but its code is not kept in first: the return value speaks for
        // the open and the first read alone.
        unsigned long ins = index->Insert({orvanel::NumericKey(r + 0.5), r}).code();
        EXPECT_TRUE(ins == 0 || ins == 13) << what << ": insert gave " << ins;
      }
      index->ReadAll(&all).code();
    }
  }
  return first;
}

TEST(IndexHostile, TruncatedFiles) {
  const std::string& image = TwoLevels().image;
  // Cuts at and around page limits. 2560 is 0xA00, where the file ends just before the root; 3072
  // is 0xC00, which keeps the root but no leaf.
  std::vector<size_t> lengths = {0,
                                 1,
                                 15,
                                 511,
                                 512,
                                 1023,
                                 1024,
                                 1025,
                                 1535,
                                 1536,
                                 2559,
                                 2560,
                                 2561,
                                 3071,
                                 3072,
                                 image.size() - 512,
                                 image.size() - 1};
  // 97 shares no factor with the page size of 512, so these cuts fall at changing places inside
  // the pages.
  for (size_t n = 0; n < image.size(); n += 97) lengths.push_back(n);
  for (size_t n : lengths) {
    unsigned long err = Exercise(image.substr(0, n), "truncated at " + std::to_string(n));
    // Everything before the last page is needed; without the last leaf the
    // tree points past the end.
    EXPECT_EQ(err, 13u) << "truncated at " << n;
  }
}

// One way to spoil the image. apply edits a copy in place and takes offsets and entry counts from
// the untouched base.
struct Damage {
  const char* what;
  bool refused;  // false: must read cleanly
  std::function<void(std::string&, const Base&)> apply;
};

// Offsets used below: directory header at 0, directory leaf at 0x400, tag header at 0x600 with the
// root offset first, key expression at 0x800, root at 0xA00, first leaves at 0xC00 and 0xE00. An
// interior page has a 12-byte header and 16-byte entries: key 8, record 4, child 4. Entry 0 thus
// has its child at 0xA00 + 12 + 12. A page holds (512 - 12) / 16 = 31 entries, so a count of 32 is
// one too many.
const Damage kDamage[] = {
    {"tag root out of range", true,
     [](std::string& m, const Base&) { Put32(m, 0x600, 0xFFFFFF00u); }},
    {"tag root not a page", true, [](std::string& m, const Base&) { Put32(m, 0x600, 0xA01); }},
    {"tag root in the directory header", true,
     [](std::string& m, const Base&) { Put32(m, 0x600, 0x200); }},
    {"tag root is the tag header", true,
     [](std::string& m, const Base&) { Put32(m, 0x600, 0x600); }},
    {"tag root at the end", true,
     [](std::string& m, const Base&) { Put32(m, 0x600, uint32_t(m.size())); }},
    {"child is the root (cycle)", true,
     [](std::string& m, const Base&) { PutBe32(m, 0xA00 + 12 + 12, 0xA00); }},
    {"two entries share a child", true,
     [](std::string& m, const Base&) { PutBe32(m, 0xA00 + 12 + 16 + 12, 0xC00); }},
    {"child out of range", true,
     [](std::string& m, const Base&) { PutBe32(m, 0xA00 + 12 + 12, 0x7FFFFE00u); }},
    {"child not a page", true,
     [](std::string& m, const Base&) { PutBe32(m, 0xA00 + 12 + 12, 0xC01); }},
    {"interior count 0", true, [](std::string& m, const Base&) { Put16(m, 0xA02, 0); }},
    {"interior count over capacity", true,
     [](std::string& m, const Base&) { Put16(m, 0xA02, 32); }},
    {"interior count FFFF", true, [](std::string& m, const Base&) { Put16(m, 0xA02, 0xFFFF); }},
    {"interior count too small", true, [](std::string& m, const Base&) { Put16(m, 0xA02, 5); }},
    {"interior keys out of order", true,
     [](std::string& m, const Base&) {
       // Swaps key and record, 12 bytes, between entries 0 and 3. The child offsets stay where
       // they are, so only the order of the bounds is wrong.
       for (size_t i = 0; i < 12; ++i) std::swap(m[0xA00 + 12 + i], m[0xA00 + 12 + 16 * 3 + i]);
     }},
    {"interior key below its child", true,
     [](std::string& m, const Base&) {
       // Clears all but the first key byte of entry 0. That byte is C0 for any bound from 2 to
       // 2000, so the key becomes C0 00 00 and so on, which is the value 2, below the last key of
       // the leaf under it.
       m[0xA00 + 12 + 7] = 0;
       m[0xA00 + 12 + 6] = 0;
       m[0xA00 + 12 + 5] = 0;
       m[0xA00 + 12 + 4] = 0;
       m[0xA00 + 12 + 3] = 0;
       m[0xA00 + 12 + 2] = 0;
       m[0xA00 + 13] = 0;
     }},
    {"leaf count FFFF", true, [](std::string& m, const Base&) { Put16(m, 0xC02, 0xFFFF); }},
    {"leaf count one more", true,
     [](std::string& m, const Base& b) { Put16(m, 0xC02, uint32_t(b.nodes[1].node.size() + 1)); }},
    {"leaf count one less", true,
     [](std::string& m, const Base& b) { Put16(m, 0xC02, uint32_t(b.nodes[1].node.size() - 1)); }},
    {"leaf key bytes 0", true, [](std::string& m, const Base&) { m[0xC00 + 23] = 0; }},
    {"leaf key bytes 9", true, [](std::string& m, const Base&) { m[0xC00 + 23] = 9; }},
    {"leaf record bits 0", true, [](std::string& m, const Base&) { m[0xC00 + 20] = 0; }},
    {"leaf record bits 40", true, [](std::string& m, const Base&) { m[0xC00 + 20] = 40; }},
    {"leaf bits exceed the entry", true,
     [](std::string& m, const Base&) {
       // Width and mask of the shared-prefix count are raised together, so they agree with each
       // other. With 16 record bits, 8 more fill the three-byte entry and leave no room for the
       // trail count.
       m[0xC00 + 21] = 8;
       m[0xC00 + 18] = char(0xFF);
     }},
    {"leaf mask disagrees", true, [](std::string& m, const Base&) { m[0xC00 + 18] = 0x07; }},
    {"leaf free space off by one", true,
     [](std::string& m, const Base&) {
       // The stored free space has to match what the entries and key bytes really leave, so a
       // difference of one is enough to refuse the leaf.
       Put16(m, 0xC00 + 12, orvanel::LoadLe16(reinterpret_cast<const uint8_t*>(&m[0xC0C])) + 1);
     }},
    {"leaf trail beyond the key", true,
     [](std::string& m, const Base&) { m[0xC00 + 24 + 3 + 2] = char(0xF0); }},
    {"leaf keys out of order", true,
     [](std::string& m, const Base&) { m[0xC00 + 510] = char(0xFF); }},
    {"leaf attributes 7", true, [](std::string& m, const Base&) { Put16(m, 0xC00, 7); }},
    {"leaf marked interior", true, [](std::string& m, const Base&) { Put16(m, 0xC00, 0); }},
    {"root marked leaf", true, [](std::string& m, const Base&) { Put16(m, 0xA00, 3); }},
    {"leaf right link skips", true, [](std::string& m, const Base&) { Put32(m, 0xC08, 0x1000); }},
    {"leaf left link missing", true,
     [](std::string& m, const Base&) { Put32(m, 0xE04, 0xFFFFFFFFu); }},
    {"leaf right link to itself", true,
     [](std::string& m, const Base&) { Put32(m, 0xC08, 0xC00); }},
    {"last leaf links on", true,
     [](std::string& m, const Base& b) { Put32(m, b.nodes.back().offset + 8, 0xC00); }},
    {"tag key length 0", true, [](std::string& m, const Base&) { Put16(m, 0x60C, 0); }},
    {"tag key length 241", true, [](std::string& m, const Base&) { Put16(m, 0x60C, 241); }},
    {"tag key length FFFF", true, [](std::string& m, const Base&) { Put16(m, 0x60C, 0xFFFF); }},
    {"tag key length 9", true, [](std::string& m, const Base&) { Put16(m, 0x60C, 9); }},
    {"tag not compact", true, [](std::string& m, const Base&) { m[0x60E] = 0x48; }},
    {"key expression unterminated", true,
     [](std::string& m, const Base&) {
       // Fills the area up to the root page, leaving no zero byte to end the expression.
       for (size_t i = 0x800; i < 0xA00; ++i) m[i] = 'A';
     }},
    {"filter start outside the pool", true,
     [](std::string& m, const Base&) { Put16(m, 0x600 + 504, 600); }},
    {"directory key length 9", true, [](std::string& m, const Base&) { Put16(m, 12, 9); }},
    {"directory root out of range", true,
     [](std::string& m, const Base&) { Put32(m, 0, 0x10000000); }},
    {"directory root is itself", true, [](std::string& m, const Base&) { Put32(m, 0, 0); }},
    {"tag header out of range", true,
     [](std::string& m, const Base&) {
       // The directory entry keeps the tag header's offset in its record number, low byte first.
       // These two bytes make it 0x7F00, while 17 leaves from 0xC00 end at 0x2E00.
       m[0x400 + 24] = 0;
       m[0x400 + 25] = 0x7F;
     }},
    {"tag header not a page", true, [](std::string& m, const Base&) { m[0x400 + 24] = 1; }},
    {"directory leaf free space lies", true,
     [](std::string& m, const Base&) { Put16(m, 0x40C, 400); }},
    {"change counter set", false, [](std::string& m, const Base&) { Put32(m, 0x608, 0x01020304); }},
    {"private bytes set", false,
     [](std::string& m, const Base&) {
       // Lengths are given because the bytes contain zeros, where a plain C string would stop.
       // Replacing as many bytes as are written keeps every later offset valid.
       m.replace(16, 8, "\x00\x04\x00\x02RCHB", 8);
       m.replace(0x610, 4, "\x00\x04\x00\x02", 4);
     }},
    {"signature other", false, [](std::string& m, const Base&) { m[0x60F] = 0x55; }},
    {"free list FFFFFFFF", false, [](std::string& m, const Base&) { Put32(m, 4, 0xFFFFFFFFu); }},
    {"stale bytes after interior entries", false,
     [](std::string& m, const Base& b) {
       // Starts right behind the last entry the count covers: with 17 entries, at 12 + 16 * 17 =
       // 284.
       for (size_t i = 12 + 16 * b.nodes[0].node.size(); i < 512; ++i) m[0xA00 + i] = char(0xEE);
     }},
    {"partial page at the end", false, [](std::string& m, const Base&) { m += "xyz"; }},
};

TEST(IndexHostile, DamagedFields) {
  const Base& base = TwoLevels();
  // The table reads nodes[1] and the last node, so a base that failed to build must stop the test
  // here.
  ASSERT_GE(base.nodes.size(), 10u);
  for (const Damage& d : kDamage) {
    // A fresh copy for each case keeps one damage from hiding behind another.
    std::string image = base.image;
    d.apply(image, base);
    unsigned long err = Exercise(image, d.what);
    if (d.refused) {
      EXPECT_EQ(err, 13u) << d.what;
    } else {
      EXPECT_EQ(err, 0u) << d.what;
    }
  }
}

// A deep tree (240-byte keys: two entries per interior node) whose lower
// interior pages point back up, to the root or to their own parent.
TEST(IndexHostile, CyclesThroughSeveralLevels) {
  ScratchDir dir;
  std::string path = dir / "deep.cdx";
  orvanel::TagDefinition tag;
  tag.name = "DEEP";
  tag.key = "TEXT";
  tag.numeric = false;
  tag.key_length = 240;
  std::vector<IndexEntry> entries;
  // 1000 + r has four digits throughout, so the keys ascend with r. The text is 224 bytes long and
  // is padded to 240.
  for (uint32_t r = 1; r <= 64; ++r) {
    // Keys sharing no prefix: two to a leaf.
    std::string text = std::to_string(1000 + r) + std::string(220, char('A' + r % 26));
    entries.push_back({orvanel::CharacterKey(text.data(), text.size(), 240), r});
  }
  orvanel_test::IndexAt raw;
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), tag, entries, &raw).code(), 0u);
  raw.reset();
  std::string image = ReadFile(path);
  std::vector<NodeView> nodes = TreeNodes(image, 0x600, orvanel::KeyForm{240, 0x20});
  size_t deepest = 0;
  for (const NodeView& v : nodes) deepest = std::max(deepest, v.depth);
  // Two entries to a page turn 64 keys into 32 leaves, then 16, 8, 4, 2 and 1 pages, a depth of 5.
  // A shallower tree might offer no interior page worth redirecting.
  ASSERT_GE(deepest, 4u);
  int tried = 0;
  for (const NodeView& v : nodes) {
    if (v.node.is_leaf() || v.depth < 2) continue;
    // The root closes a loop over several levels; the node's own offset makes it its own child.
    for (uint32_t target : {uint32_t{0xA00}, v.offset}) {
      std::string m = image;
      // Last child of this node points at the target.
      size_t entry = 12 + (v.node.size() - 1) * 248;
      // An entry is 240 key bytes, 4 of record and 4 of child, so the child sits at 244. For the
      // second entry that is 12 + 248 + 244 = 504, still inside the page.
      PutBe32(m, v.offset + entry + 244, target);
      EXPECT_EQ(Exercise(m, "cycle at " + std::to_string(v.offset)), 13u);
      ++tried;
    }
  }
  // Keeps the test from passing because the loop found nothing. Trials come in pairs, so this asks
  // for at least three nodes.
  EXPECT_GT(tried, 4);
}

}  // namespace
