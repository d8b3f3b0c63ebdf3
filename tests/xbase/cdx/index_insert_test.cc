// Inserting keys in every order the catalog may produce, into new and
// reopened indexes: every key read back once and in order, found by
// descending, the pages laid out as the format asks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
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
using orvanel::IndexNode;
using orvanel_test::IndexHolds;
using orvanel_test::NodeView;
using orvanel_test::NumericTag;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::TreeNodes;

orvanel::TagDefinition CharacterTag(uint16_t key_length) {
  orvanel::TagDefinition tag;
  tag.name = "AddrIdx";
  tag.key = "ADDRESS";
  tag.numeric = false;
  tag.key_length = key_length;
  return tag;
}

// Checks what the reader does not: widths chosen per leaf (three-byte
// entries until a record number needs more), first entries without a
// shared prefix, interior nodes within their capacity, and (for keys that
// came in ascending or descending order) leaves packed full.
void ExpectSoundPages(const std::string& path, orvanel::KeyForm form, bool packed) {
  std::vector<NodeView> nodes = TreeNodes(ReadFile(path), 0x600, form);
  ASSERT_FALSE(nodes.empty());
  std::vector<const NodeView*> leaves;
  for (const NodeView& v : nodes) {
    const uint8_t* page = reinterpret_cast<const uint8_t*>(v.page.data());
    if (!v.node.is_leaf()) {
      EXPECT_LE(v.node.size(), orvanel::InteriorCapacity(form.key_length));
      continue;
    }
    leaves.push_back(&v);
    uint32_t max_record = 0;
    for (uint32_t r : v.node.records) max_record = std::max(max_record, r);
    orvanel::LeafWidths w = orvanel::ChooseLeafWidths(form.key_length, max_record);
    EXPECT_EQ(page[23], w.key_bytes) << "leaf " << std::hex << v.offset;
    EXPECT_EQ(page[20], w.rec_bits);
    if (v.node.size() > 0) {
      uint64_t first = 0;
      for (size_t b = page[23]; b-- > 0;) first = (first << 8) | page[24 + b];
      EXPECT_EQ((first >> page[20]) & page[18], 0u) << "first entry shares bytes";
    }
  }
  if (!packed) return;
  for (size_t i = 0; i + 1 < leaves.size(); ++i) {
    // With the next leaf's first key the leaf would overflow. A descending
    // fill leaves the lowest leaf partial instead of the highest.
    IndexNode joined = leaves[i]->node;
    const IndexNode& next = leaves[i + 1]->node;
    joined.keys.append(next.keys, 0, form.key_length);
    joined.records.push_back(next.records[0]);
    IndexNode before = next;
    before.keys.insert(0,
                       leaves[i]->node.keys.substr(leaves[i]->node.keys.size() - form.key_length));
    before.records.insert(before.records.begin(), leaves[i]->node.records.back());
    bool full_left = orvanel::LeafBytes(joined, 0, joined.size(), form) > orvanel::kLeafSpace;
    bool full_right = orvanel::LeafBytes(before, 0, before.size(), form) > orvanel::kLeafSpace;
    EXPECT_TRUE(full_left || full_right) << "leaf " << std::hex << leaves[i]->offset;
  }
}

struct OrderCase {
  const char* name;
  size_t count;
  bool packed;  // leaves must come out full
  std::function<std::vector<std::pair<double, uint32_t>>(size_t)> make;
};

std::vector<std::pair<double, uint32_t>> Ascending(size_t n) {
  std::vector<std::pair<double, uint32_t>> v;
  for (size_t i = 1; i <= n; ++i) v.push_back({double(i), uint32_t(i)});
  return v;
}

const OrderCase kOrders[] = {
    {"ascending", 70000, true, Ascending},
    {"descending", 70000, true,
     [](size_t n) {
       auto v = Ascending(n);
       std::reverse(v.begin(), v.end());
       return v;
     }},
    {"random", 70000, false,
     [](size_t n) {
       auto v = Ascending(n);
       std::shuffle(v.begin(), v.end(), std::mt19937(7));
       return v;
     }},
    {"mostly ascending", 20000, false,
     [](size_t n) {
       auto v = Ascending(n);
       std::mt19937 rng(11);
       for (size_t i = 0; i + 40 < n; i += 37) std::swap(v[i], v[i + rng() % 40]);
       return v;
     }},
    {"duplicate keys", 30000, false,
     [](size_t n) {
       std::vector<std::pair<double, uint32_t>> v;
       for (size_t i = 1; i <= n; ++i) v.push_back({double(i % 7) - 3, uint32_t(i)});
       std::shuffle(v.begin(), v.end(), std::mt19937(5));
       return v;
     }},
    {"negative and fractional", 5000, false,
     [](size_t n) {
       std::vector<std::pair<double, uint32_t>> v;
       for (size_t i = 1; i <= n; ++i) v.push_back({(double(i) - n / 2.0) / 8, uint32_t(i)});
       std::shuffle(v.begin(), v.end(), std::mt19937(3));
       return v;
     }},
};

TEST(IndexInsert, EveryOrderReadsBackAndReopens) {
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    std::vector<IndexEntry> entries = orvanel_test::NumericEntries(c.make(c.count));
    orvanel_test::IndexAt raw;
    ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    EXPECT_TRUE(IndexHolds(*index, entries));
    index.reset();
    ExpectSoundPages(path, orvanel::KeyForm{8, 0}, c.packed);

    ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), "T", false, &raw).code(), 0u);
    index = std::move(raw);
    EXPECT_TRUE(IndexHolds(*index, entries));
    EXPECT_FALSE(index->Contains({orvanel::NumericKey(1e9), 1}));
    EXPECT_FALSE(index->Contains({entries[0].key, 0}));
  }
}

// Keys added one at a time build the tree a bulk build of the same keys
// gives: the same nodes with the same entries, leaves packed to the same
// bytes, the file no larger. Only the placement differs: appends keep the
// rightmost node of each level in the pages right after the root, so that
// one write carries a new key and the bounds above it.
TEST(IndexInsert, AppendingBuildsTheSameTree) {
  for (size_t n : {size_t{121}, size_t{122}, size_t{3631}, size_t{3632}, size_t{120000}}) {
    SCOPED_TRACE(n);
    ScratchDir dir;
    std::vector<IndexEntry> entries = orvanel_test::NumericEntries(Ascending(n));
    orvanel_test::IndexAt raw;
    ASSERT_EQ(
        orvanel_test::CreateIndexAt((dir / "built.cdx").c_str(), NumericTag("T"), entries, &raw)
            .code(),
        0u);
    raw.reset();
    ASSERT_EQ(
        orvanel_test::CreateIndexAt((dir / "grown.cdx").c_str(), NumericTag("T"), {}, &raw).code(),
        0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    index.reset();
    std::string built = ReadFile(dir / "built.cdx");
    std::string grown = ReadFile(dir / "grown.cdx");
    EXPECT_EQ(built.size(), grown.size());
    orvanel::KeyForm form{8, 0};
    std::vector<NodeView> a = TreeNodes(built, 0x600, form);
    std::vector<NodeView> b = TreeNodes(grown, 0x600, form);
    ASSERT_EQ(a.size(), b.size());
    size_t height = 0;
    for (const NodeView& v : a) height = std::max(height, v.depth);
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].depth, b[i].depth);
      EXPECT_EQ(a[i].node.keys, b[i].node.keys);
      EXPECT_EQ(a[i].node.records, b[i].node.records);
      if (a[i].node.is_leaf()) {
        std::string pa = a[i].page, pb = b[i].page;
        pa.replace(4, 8, 8, '\0');
        pb.replace(4, 8, 8, '\0');
        EXPECT_EQ(pa, pb) << "leaf " << i;
      }
      if (b[i].depth > 0 && b[i].node.right == orvanel::kNoPage) {
        EXPECT_EQ(b[i].offset, 0xA00u + 512 * (1 + height - b[i].depth)) << "level " << b[i].depth;
      }
    }
  }
}

// A key beyond the last one goes straight to the rightmost leaf, without a
// descent, while the pages of the last insert are at hand. What reaches the
// file is what a descent from a freshly opened index would have written:
// byte for byte, for keys in order and for the keys that must leave that
// way (one already there, one below the last).
TEST(IndexInsert, AnAppendWithoutADescentWritesWhatADescentWould) {
  const struct {
    const char* name;
    std::vector<std::pair<double, uint32_t>> keys;
  } cases[] = {
      {"ascending", Ascending(1500)},
      {"ascending with repeats",
       [] {
         std::vector<std::pair<double, uint32_t>> v;
         for (auto e : Ascending(1500)) {
           v.push_back(e);
           if (e.second % 9 == 0) v.push_back(e);
         }
         return v;
       }()},
      {"ascending with a lower key now and then",
       [] {
         std::vector<std::pair<double, uint32_t>> v = Ascending(1500);
         for (size_t i = 50; i < v.size(); i += 97) v[i].first = double(i % 13);
         return v;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string kept = dir / "kept.cdx", reopened = dir / "reopened.cdx";
    std::vector<IndexEntry> entries = orvanel_test::NumericEntries(c.keys);
    orvanel_test::IndexAt raw;
    ASSERT_EQ(orvanel_test::CreateIndexAt(kept.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    index.reset();
    ASSERT_EQ(orvanel_test::CreateIndexAt(reopened.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
    raw.reset();
    for (const IndexEntry& e : entries) {
      ASSERT_EQ(orvanel_test::OpenIndexAt(reopened.c_str(), "T", true, &raw).code(), 0u);
      index = std::move(raw);
      ASSERT_EQ(index->Insert(e).code(), 0u);
    }
    index.reset();
    EXPECT_TRUE(ReadFile(kept) == ReadFile(reopened));
  }
}

// Keys appended at the right edge reach the leaf's decoded node a batch at
// a time. A read of any kind between two appends (a lookup, a walk) must
// see every key added so far, and the file must come out as it does
// without the reads; numeric keys and character keys of other lengths take
// that path alike.
TEST(IndexInsert, ReadsBetweenAppendsSeeEveryKeyAndChangeNothing) {
  const struct {
    const char* name;
    uint16_t key_length;  // 8: numeric
    size_t count;
    size_t every;  // a read after every so many keys
  } cases[] = {
      {"numeric, a read after every key", 8, 700, 1}, {"numeric, after every 31st", 8, 1500, 31},
      {"numeric, after every 32nd", 8, 1500, 32},     {"numeric, after every 33rd", 8, 1500, 33},
      {"numeric, after every 500th", 8, 4000, 500},   {"character keys of 10 bytes", 10, 1500, 7},
      {"character keys of 240 bytes", 240, 300, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool numeric = c.key_length == 8;
    std::vector<IndexEntry> entries;
    if (numeric) {
      entries = orvanel_test::NumericEntries(Ascending(c.count));
    } else {
      for (uint32_t r = 1; r <= c.count; ++r) {
        char text[16];
        std::snprintf(text, sizeof text, "K%07u", static_cast<unsigned>(r));
        entries.push_back({orvanel::CharacterKey(text, std::strlen(text), c.key_length), r});
      }
    }
    const orvanel::TagDefinition tag = numeric ? NumericTag("T") : CharacterTag(c.key_length);
    ScratchDir dir;
    const std::string plain = dir / "plain.cdx", read = dir / "read.cdx";
    orvanel_test::IndexAt index;
    ASSERT_EQ(orvanel_test::CreateIndexAt(plain.c_str(), tag, {}, &index).code(), 0u);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    index.reset();
    ASSERT_EQ(orvanel_test::CreateIndexAt(read.c_str(), tag, {}, &index).code(), 0u);
    for (size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(index->Insert(entries[i]).code(), 0u);
      if ((i + 1) % c.every != 0) continue;
      SCOPED_TRACE(i);
      const size_t reads = (i + 1) / c.every;
      if (reads % 3 == 1 && i + 1 < entries.size()) {
        std::vector<IndexEntry> all;
        ASSERT_EQ(index->ReadAll(&all).code(), 0u);
        ASSERT_EQ(all.size(), i + 1);
        EXPECT_EQ(all.back().key, entries[i].key);
      } else if (reads % 3 == 2) {
        size_t seen = 0;
        ASSERT_EQ(index->ForEach([&seen](const IndexEntry&) { return ++seen > 0; }).code(), 0u);
        ASSERT_EQ(seen, i + 1);
      } else {
        ASSERT_TRUE(index->Contains(entries[i]));
        ASSERT_TRUE(index->Contains(entries[i / 2]));
        if (i + 1 < entries.size()) {
          ASSERT_FALSE(index->Contains(entries[i + 1]));
        }
      }
    }
    EXPECT_TRUE(IndexHolds(*index, entries));
    index.reset();
    EXPECT_TRUE(ReadFile(plain) == ReadFile(read));
  }
}

// A leaf that splits keeps its page for the entries it held, and appends
// patch pages in place: every page must still be what packing its node
// afresh gives, in every order keys may come.
TEST(IndexInsert, EveryPageIsWhatPackingItsNodeGives) {
  for (const OrderCase& c : kOrders) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    std::vector<IndexEntry> entries = orvanel_test::NumericEntries(c.make(c.count / 4));
    orvanel_test::IndexAt raw;
    ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    index.reset();
    const orvanel::KeyForm form{8, 0};
    for (const NodeView& v : TreeNodes(ReadFile(path), 0x600, form)) {
      std::string packed(orvanel::kIndexPageSize, '\0');
      ASSERT_TRUE(orvanel::EncodeNode(v.node, form, reinterpret_cast<uint8_t*>(&packed[0])));
      EXPECT_TRUE(packed == v.page) << "page " << std::hex << v.offset;
    }
  }
}

TEST(IndexInsert, InsertingAnEntryTwiceKeepsOne) {
  ScratchDir dir;
  std::string path = dir / "T.cdx";
  orvanel_test::IndexAt raw;
  auto entries = orvanel_test::NumericEntries({{5, 1}, {5, 2}, {6, 3}});
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), entries, &raw).code(), 0u);
  orvanel_test::IndexAt index = std::move(raw);
  EXPECT_EQ(index->Insert(entries[1]).code(), 0u);
  EXPECT_TRUE(IndexHolds(*index, entries));
}

TEST(IndexInsert, ReadOnlyAndWrongLengthAreRefused) {
  ScratchDir dir;
  std::string path = dir / "T.cdx";
  orvanel_test::IndexAt raw;
  ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
  orvanel_test::IndexAt index = std::move(raw);
  EXPECT_EQ(index->Insert({"short", 1}).code(), 87u);
  index.reset();
  ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), "", false, &raw).code(), 0u);
  index = std::move(raw);
  EXPECT_EQ(index->Insert({orvanel::NumericKey(1), 1}).code(), 5u);
  EXPECT_TRUE(IndexHolds(*index, {}));
}

// Record numbers above 65 535 no longer fit three-byte entries: the leaf
// that takes one widens, leaves holding only smaller ones stay narrow.
TEST(IndexInsert, LeavesWidenForLargeRecordNumbers) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, uint32_t>> pairs;
  } cases[] = {
      {"one leaf", {{1, 1}, {2, 65535}, {3, 65536}, {4, 16777216}, {5, 0xFFFFFFFFu}}},
      {"across the limit", Ascending(66000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    orvanel_test::IndexAt raw;
    auto entries = orvanel_test::NumericEntries(c.pairs);
    ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), NumericTag("T"), {}, &raw).code(), 0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    EXPECT_TRUE(IndexHolds(*index, entries));
    index.reset();
    ExpectSoundPages(path, orvanel::KeyForm{8, 0}, true);
    std::vector<NodeView> nodes = TreeNodes(ReadFile(path), 0x600, orvanel::KeyForm{8, 0});
    std::vector<int> widths;
    for (const NodeView& v : nodes) {
      if (v.node.is_leaf()) widths.push_back(static_cast<uint8_t>(v.page[23]));
    }
    EXPECT_EQ(widths.front(), c.pairs.size() < 10 ? 5 : 3);
    EXPECT_EQ(widths.back(), c.pairs.size() < 10 ? 5 : 4);
  }
}

// Character keys: blank padded, long and sharing long prefixes, so that the
// leaves hold few keys and a split may need more than two pages; a blank
// key is all trail.
TEST(IndexInsert, CharacterKeysOfEveryLength) {
  for (uint16_t key_length : {uint16_t{1}, uint16_t{10}, uint16_t{30}, uint16_t{240}}) {
    SCOPED_TRACE(key_length);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    std::vector<IndexEntry> entries;
    std::mt19937 rng(key_length);
    size_t n = key_length == 240 ? 600 : 5000;
    for (uint32_t r = 1; r <= n; ++r) {
      std::string text;
      switch (r % 4) {
        case 0:
          text = "";
          break;  // blank
        case 1:
          text = "ADDR" + std::to_string(rng() % 100000) + "-ABCDEFG";
          break;
        case 2:
          text = std::string(key_length, 'P') + std::to_string(r);
          break;  // long prefix
        default:
          text = std::string(1, char(rng() % 256)) + " \x01 x";
          break;  // below blank
      }
      entries.push_back({orvanel::CharacterKey(text.data(), text.size(), key_length), r});
    }
    orvanel_test::IndexAt raw;
    ASSERT_EQ(orvanel_test::CreateIndexAt(path.c_str(), CharacterTag(key_length), {}, &raw).code(),
              0u);
    orvanel_test::IndexAt index = std::move(raw);
    for (const IndexEntry& e : entries) ASSERT_EQ(index->Insert(e).code(), 0u);
    EXPECT_TRUE(IndexHolds(*index, entries));
    index.reset();
    ExpectSoundPages(path, orvanel::KeyForm{key_length, 0x20}, false);
    ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), "ADDRIDX", true, &raw).code(), 0u);
    index = std::move(raw);
    index->SetKeyType(false);
    EXPECT_TRUE(IndexHolds(*index, entries));
    // A bulk build of the same keys holds the same entries.
    ASSERT_EQ(orvanel_test::CreateIndexAt((dir / "B.cdx").c_str(), CharacterTag(key_length),
                                          entries, &raw)
                  .code(),
              0u);
    index = std::move(raw);
    EXPECT_TRUE(IndexHolds(*index, entries));
  }
}

}  // namespace
