// Index files written by another engine: they open, read back in key
// order, and our writer builds the same pages for the same content.

#include <gtest/gtest.h>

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
using orvanel_test::FixturesDir;
using orvanel_test::IndexHolds;
using orvanel_test::NodeView;
using orvanel_test::NumericTag;
using orvanel_test::ReadFile;
using orvanel_test::ScratchDir;
using orvanel_test::TreeNodes;

struct Fixture {
  const char* folder;
  const char* table;
  const char* tag;         // as the catalog names it
  const char* stored_tag;  // as the file keeps it
  bool descending_ids;     // ID = n + 1 - record
  uint32_t rows;
};

const Fixture kFixtures[] = {
    {"n10", "CAT_0012", "CatID", "CATID", false, 10},
    {"n10", "SVC_0012", "IDIdx", "IDIDX", true, 10},
    {"n10", "BRDC0012", "BroadcasterIdx", "BROADCASTE", false, 10},
    {"n10", "DPAT0012", "DataPathID", "DATAPATHID", false, 10},
    {"n500", "CAT_01a2", "CatID", "CATID", false, 500},
    {"n500", "SVC_01a2", "IDIdx", "IDIDX", true, 500},
    {"n500", "BRDC01a2", "BroadcasterIdx", "BROADCASTE", false, 500},
    {"n500", "DPAT01a2", "DataPathID", "DATAPATHID", false, 500},
};

std::string PathOf(const Fixture& f) {
  return FixturesDir() + "/xbase/" + f.folder + "/" + f.table + ".cdx";
}

// The tag's entries: every row but the deleted record 2.
std::vector<IndexEntry> Rows(const Fixture& f, bool with_deleted) {
  std::vector<IndexEntry> out;
  for (uint32_t r = 1; r <= f.rows; ++r) {
    if (r == 2 && !with_deleted) continue;
    double id = f.descending_ids ? f.rows + 1 - r : r;
    out.push_back({orvanel::NumericKey(id), r});
  }
  return out;
}

// The other engine keeps private data in header bytes 16-23; ours are zero.
std::string WithoutPrivateBytes(std::string image) {
  for (size_t header : {size_t{0}, size_t{0x600}}) {
    for (size_t i = 16; i < 24 && header + i < image.size(); ++i) image[header + i] = 0;
  }
  return image;
}

TEST(IndexFixtures, OpenAndReadInKeyOrder) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.table);
    for (const char* name : {f.tag, f.stored_tag, ""}) {
      orvanel_test::IndexAt raw;
      ASSERT_EQ(orvanel_test::OpenIndexAt(PathOf(f).c_str(), name, false, &raw).code(), 0u) << name;
      orvanel_test::IndexAt index = std::move(raw);
      EXPECT_EQ(index->tag().name, f.stored_tag);
      EXPECT_EQ(index->tag().key, "ID");
      EXPECT_EQ(index->tag().filter, ".NOT. DELETED()");
      EXPECT_EQ(index->tag().key_length, 8);
      EXPECT_TRUE(index->tag().numeric);
      EXPECT_TRUE(IndexHolds(*index, Rows(f, false)));
      EXPECT_FALSE(index->Contains({orvanel::NumericKey(f.descending_ids ? f.rows - 1 : 2), 2}));
    }
    orvanel_test::IndexAt raw;
    EXPECT_EQ(orvanel_test::OpenIndexAt(PathOf(f).c_str(), "NoSuchTag", false, &raw).code(), 13u);
  }
}

TEST(IndexFixtures, SingleLeafFilesAreRebuiltByteForByte) {
  for (const Fixture& f : kFixtures) {
    if (f.rows != 10) continue;
    SCOPED_TRACE(f.table);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    orvanel_test::IndexAt raw;
    ASSERT_EQ(
        orvanel_test::CreateIndexAt(path.c_str(), NumericTag(f.tag), Rows(f, false), &raw).code(),
        0u);
    raw.reset();
    EXPECT_EQ(ReadFile(path), WithoutPrivateBytes(ReadFile(PathOf(f))));
  }
}

// The other engine deleted record 2 after building its tree, which left a
// gap in the first leaf. Built with that row present, our tree has the same
// pages in the same places: the same leaves, the same interior root, and
// every page not holding the deleted key equal byte for byte.
TEST(IndexFixtures, MultiPageTreeHasTheSameShape) {
  for (const Fixture& f : kFixtures) {
    if (f.rows != 500 || f.descending_ids) continue;
    SCOPED_TRACE(f.table);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    orvanel_test::IndexAt raw;
    ASSERT_EQ(
        orvanel_test::CreateIndexAt(path.c_str(), NumericTag(f.tag), Rows(f, true), &raw).code(),
        0u);
    raw.reset();
    std::string ours = ReadFile(path);
    std::string theirs = WithoutPrivateBytes(ReadFile(PathOf(f)));
    ASSERT_EQ(ours.size(), theirs.size());
    orvanel::KeyForm form;
    std::vector<NodeView> our_nodes = TreeNodes(ours, 0x600, form);
    std::vector<NodeView> their_nodes = TreeNodes(theirs, 0x600, form);
    ASSERT_EQ(our_nodes.size(), 6u);
    ASSERT_EQ(our_nodes.size(), their_nodes.size());
    std::string deleted_key = orvanel::NumericKey(2);
    for (size_t i = 0; i < our_nodes.size(); ++i) {
      const NodeView& a = our_nodes[i];
      const NodeView& b = their_nodes[i];
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.depth, b.depth);
      bool holds_deleted = a.node.keys.find(deleted_key) != std::string::npos;
      if (holds_deleted) {
        EXPECT_EQ(a.node.size(), b.node.size() + 1);
        EXPECT_EQ(a.node.keys.substr(a.node.keys.size() - 8),
                  b.node.keys.substr(b.node.keys.size() - 8));
      } else {
        EXPECT_EQ(a.page, b.page) << "page " << std::hex << a.offset;
      }
    }
    // Outside the tag's tree the files are equal too.
    EXPECT_EQ(ours.substr(0, 0xA00), theirs.substr(0, 0xA00));
  }
}

// A copy of an engine-written file takes new keys: the first leaf's gap
// refills, the last leaf grows, and both engines' pages stay readable.
TEST(IndexFixtures, ForeignFileTakesInserts) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.table);
    ScratchDir dir;
    std::string path = dir / "T.cdx";
    orvanel_test::WriteFile(path, ReadFile(PathOf(f)));
    orvanel_test::IndexAt raw;
    ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), f.tag, true, &raw).code(), 0u);
    orvanel_test::IndexAt index = std::move(raw);
    std::vector<IndexEntry> expected = Rows(f, false);
    IndexEntry restored{orvanel::NumericKey(f.descending_ids ? f.rows - 1 : 2), 2};
    ASSERT_EQ(index->Insert(restored).code(), 0u);
    expected.push_back(restored);
    for (uint32_t r = f.rows + 1; r <= f.rows + 300; ++r) {
      IndexEntry e{orvanel::NumericKey(f.descending_ids ? -double(r) : r), r};
      ASSERT_EQ(index->Insert(e).code(), 0u);
      expected.push_back(e);
    }
    EXPECT_TRUE(IndexHolds(*index, expected));
    index.reset();
    ASSERT_EQ(orvanel_test::OpenIndexAt(path.c_str(), f.tag, false, &raw).code(), 0u);
    index = std::move(raw);
    EXPECT_TRUE(IndexHolds(*index, expected));
  }
}

}  // namespace
