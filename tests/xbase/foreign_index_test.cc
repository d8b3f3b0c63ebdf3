// Indexes that another writer made and this store cannot keep up to date:
// more than one tag, another collation, a unique tag, an expression the
// store cannot evaluate. Their tables open for reading only and neither
// file is touched, even when the index is damaged; an index of our own kind
// that disagrees or is damaged is still rebuilt.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/system_error.h"
#include "support/store_files.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/cdx/index_header.h"
#include "xbase/cdx/index_page.h"
#include "xbase/table_check.h"
#include "xbase/table_check_helper.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

using orvanel::IndexFile;
using orvanel::IndexLayout;

// The fixture table copied: its index holds one tag IDIDX on ID FOR
// .NOT. DELETED(), header at 600, root leaf at A00.
const char kTable[] = "SVC_0012";
const uint32_t kTagHeader = 0x600;

uint8_t* Bytes(std::string& image) { return reinterpret_cast<uint8_t*>(&image[0]); }

// The image with a second tag `name` (an empty tree keyed on `key`)
// added to its directory; the first tag is left as it is.
std::string WithSecondTag(std::string image, const std::string& name, const std::string& key,
                          uint16_t key_length) {
  const orvanel::KeyForm names{10, 0x20};
  uint32_t bag_root = orvanel::LoadLe32(Bytes(image));
  orvanel::IndexNode bag;
  EXPECT_TRUE(orvanel::DecodeNode(Bytes(image) + bag_root, names, &bag));
  uint32_t header = static_cast<uint32_t>((image.size() + 511) / 512 * 512);
  image.resize(header + 1536, '\0');

  orvanel::IndexHeader h;
  h.root = header + 1024;
  h.key_length = key_length;
  h.options |= orvanel::kIndexHasFor;
  h.key_expression = key;
  h.for_expression = ".NOT. DELETED()";
  EXPECT_TRUE(orvanel::EncodeIndexHeader(h, Bytes(image) + header));
  orvanel::IndexNode root;  // an empty root leaf
  EXPECT_TRUE(orvanel::EncodeNode(root, orvanel::KeyForm{key_length, 0x20}, Bytes(image) + h.root));

  std::string entry = name;
  entry.resize(10, ' ');
  size_t at = 0;
  while (at < bag.size() && bag.keys.compare(at * 10, 10, entry) < 0) ++at;
  bag.keys.insert(at * 10, entry);
  bag.records.insert(bag.records.begin() + at, header);
  EXPECT_TRUE(orvanel::EncodeNode(bag, names, Bytes(image) + bag_root));
  return image;
}

std::string WithCollation(std::string image, const std::string& name) {
  std::string field = name;
  field.resize(8, '\0');
  image.replace(kTagHeader + 494, 8, field);
  return image;
}

// The first tag's root page overwritten with bytes that are no node.
std::string WithDamagedTree(std::string image) {
  uint32_t root = orvanel::LoadLe32(Bytes(image) + kTagHeader);
  image.replace(root, 512, std::string(512, '\xEE'));
  return image;
}

std::string WithUniqueTag(std::string image) {
  image[kTagHeader + 14] = static_cast<char>(image[kTagHeader + 14] | orvanel::kIndexUnique);
  return image;
}

// A fresh index of one tag on the table's fields.
std::string IndexOf(const std::string& key, const std::string& filter, uint16_t key_length) {
  ScratchDir dir;
  orvanel::TagDefinition tag;
  tag.name = "OTHER";
  tag.key = key;
  tag.filter = filter;
  tag.numeric = key_length == 8;
  tag.key_length = key_length;
  orvanel_test::IndexAt raw;
  EXPECT_EQ(0u, orvanel_test::CreateIndexAt((dir / "x.cdx").c_str(), tag, {}, &raw).code());
  raw.reset();
  return ReadFile(dir / "x.cdx");
}

struct Case {
  const char* what;
  std::string (*spoil)(const std::string& image);
  bool writable;  // the store keeps (or rebuilds) the index and takes rows
  size_t tags;    // as Open reports them
};

const Case kCases[] = {
    {"as the other engine wrote it", [](const std::string& i) { return i; }, true, 1},
    {"collation MACHINE", [](const std::string& i) { return WithCollation(i, "MACHINE"); }, true,
     1},
    {"collation machine, blank padded",
     [](const std::string& i) { return WithCollation(i, "machine "); }, true, 1},
    {"damaged tree in machine order", [](const std::string& i) { return WithDamagedTree(i); }, true,
     1},
    {"collation GENERAL", [](const std::string& i) { return WithCollation(i, "GENERAL"); }, false,
     1},
    {"collation GENERAL, damaged tree",
     [](const std::string& i) { return WithDamagedTree(WithCollation(i, "GENERAL")); }, false, 1},
    {"a second tag",
     [](const std::string& i) { return WithSecondTag(i, "ADDRIDX", "ADDRESS", 30); }, false, 2},
    {"a second tag, the first one's tree damaged",
     [](const std::string& i) {
       return WithDamagedTree(WithSecondTag(i, "ADDRIDX", "ADDRESS", 30));
     },
     false, 2},
    {"a second tag sorting after the first",
     [](const std::string& i) { return WithSecondTag(i, "TYPEIDX", "TYPE", 8); }, false, 2},
    {"unique tag", [](const std::string& i) { return WithUniqueTag(i); }, false, 1},
    {"key is an expression",
     [](const std::string&) { return IndexOf("UPPER(ADDRESS)", ".NOT. DELETED()", 30); }, false, 1},
    {"key is an expression, damaged tree",
     [](const std::string&) {
       return WithDamagedTree(IndexOf("UPPER(ADDRESS)", ".NOT. DELETED()", 30));
     },
     false, 1},
    {"filter is a condition on a field",
     [](const std::string&) { return IndexOf("ID", "ID > 5", 8); }, false, 1},
};

// The fixture's files, without extension.
std::string FixtureTable() { return FixturesDir() + "/xbase/n10/" + kTable; }

// The fixture table copied into a scratch directory with its index spoiled
// as a case says: its path without extension, and both files' bytes.
struct CopiedTable {
  std::string name;
  std::string dbf;
  std::string cdx;
};

CopiedTable CopySpoiled(const ScratchDir& dir, const Case& c) {
  const std::string name = dir / kTable;
  WriteFile(name + ".dbf", ReadFile(FixtureTable() + ".dbf"));
  WriteFile(name + ".cdx", c.spoil(ReadFile(FixtureTable() + ".cdx")));
  return CopiedTable{name, ReadFile(name + ".dbf"), ReadFile(name + ".cdx")};
}

TEST(ForeignIndexTest, OpenReportsTheTagsAndWhatTheirKeysMean) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "T.cdx";
    WriteFile(path, c.spoil(ReadFile(FixtureTable() + ".cdx")));
    orvanel_test::IndexAt raw;
    IndexLayout layout;
    unsigned long err = orvanel_test::OpenIndexAt(path.c_str(), "", false, &raw, &layout).code();
    orvanel_test::IndexAt index = std::move(raw);
    EXPECT_EQ(c.tags, layout.tag_count);
    EXPECT_TRUE(layout.tag_read) << "damage in the tree leaves the header readable";
    const std::string what = c.what;
    EXPECT_EQ(what.find("GENERAL") == std::string::npos, layout.machine_order);
    EXPECT_EQ(what == "unique tag", layout.unique);
    EXPECT_EQ(what.find("damaged") == std::string::npos, err == 0) << err;
    if (err == 0) {
      EXPECT_EQ(layout.tag.key, index->tag().key);
    }
  }
  IndexLayout layout;
  orvanel_test::IndexAt raw;
  ScratchDir dir;
  WriteFile(dir / "T.cdx", std::string(3072, '\x5a'));
  EXPECT_EQ(orvanel::system_error::kInvalidData,
            orvanel_test::OpenIndexAt((dir / "T.cdx").c_str(), "", false, &raw, &layout).code());
  EXPECT_EQ(0u, layout.tag_count);
  EXPECT_FALSE(layout.tag_read);
}

TEST(ForeignIndexTest, IndexesTheStoreCannotKeepLeaveTheTableReadOnly) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto [name, dbf, cdx] = CopySpoiled(dir, c);
    std::vector<std::string> rows = WalkTable(name, {"ID", "Address"});
    ASSERT_EQ(9u, rows.size());

    CXDataBaseL db;
    db.SetTableName(name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    ASSERT_EQ(1u, db.GoTop()) << "reading never needs the index";
    unsigned long id = 0;
    EXPECT_EQ(1u, db.ReadField("ID", &id));
    EXPECT_EQ(10u, id);
    if (!c.writable) {
      EXPECT_EQ(0u, db.AddRecord());
      EXPECT_EQ(orvanel::system_error::kAccessDenied, db.GetLastSystemError())
          << "refused, not in use";
      EXPECT_EQ(0u, db.PerformChanges());
      EXPECT_EQ(0u, db.Zap());
      db.SetPackOn();  // record 2 is deleted: a pack would rewrite both files
      db.SetFlushOn();
      db.CloseTable();
      EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
      EXPECT_EQ(cdx, ReadFile(name + ".cdx"));
      EXPECT_EQ(rows, WalkTable(name, {"ID", "Address"}));
      continue;
    }
    ASSERT_EQ(1u, db.AddRecord());
    ASSERT_EQ(1u, db.WriteField("ID", 77));
    ASSERT_EQ(1u, db.WriteField("Address", "added"));
    ASSERT_NE(0u, db.PerformChanges());
    db.CloseTable();
    EXPECT_TRUE(IndexMatchesData(name));
    rows.push_back("77|added");
    EXPECT_EQ(rows, WalkTable(name, {"ID", "Address"}));
  }
}

// Given the tag its layout gives the table, a repair rebuilds any of these
// with that tag, naming in the check's words what it replaced (the tags it
// drops among them); the writer rebuilds only an index of one tag in
// machine order that is not unique, and leaves the others alone.
TEST(ForeignIndexTest, RepairRebuildsEachWithTheLayoutsTagTheWriterOnlyOneTagOfOurKind) {
  orvanel::TagDefinition want;
  want.name = "IDIDX";
  want.key = "ID";
  want.filter = ".NOT. DELETED()";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto [name, dbf, cdx] = CopySpoiled(dir, c);
    const std::vector<std::string> rows = WalkTable(name, {"ID", "Address"});
    std::vector<orvanel::TableFinding> found;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &found, nullptr, &want).code());

    const std::string what = c.what;
    const bool our_kind = what.find("second tag") == std::string::npos &&
                          what.find("GENERAL") == std::string::npos && what != "unique tag";
    {
      CXDataBaseL db;
      db.SetTableName(name.c_str());
      orvanel::SetLayoutTag(&db, want.name.c_str(), want.key.c_str(), want.filter.c_str());
      ASSERT_EQ(1u, db.OpenTable());
      EXPECT_EQ(our_kind ? 1u : 0u, db.AddRecord());
      db.CloseTable();
      if (!our_kind) {
        EXPECT_EQ(cdx, ReadFile(name + ".cdx")) << "the writer left another program's index";
      }
    }
    WriteFile(name + ".cdx", cdx);
    orvanel::RepairOutcome outcome = orvanel::RepairTable(name.c_str(), &want);
    EXPECT_EQ(0u, outcome.error.code());
    ASSERT_EQ(found.empty(), outcome.repairs.empty());
    for (const std::string& line : outcome.repairs) {
      bool named = false;
      for (const orvanel::TableFinding& f : found)
        named = named || line.find(f.text) != std::string::npos;
      EXPECT_TRUE(named) << line;
    }
    if (what.find("second tag") != std::string::npos) {
      ASSERT_FALSE(outcome.repairs.empty());
      const std::string& line = outcome.repairs[0];
      EXPECT_TRUE(line.find("ADDRIDX, IDIDX") != std::string::npos ||
                  line.find("IDIDX, TYPEIDX") != std::string::npos)
          << line;
      if (line.find("not a sound") == std::string::npos) {
        EXPECT_TRUE(line.find("a rebuild drops ADDRIDX)") != std::string::npos ||
                    line.find("a rebuild drops TYPEIDX)") != std::string::npos)
            << line;
      }
    }
    std::vector<orvanel::TableFinding> after;
    ASSERT_EQ(0u, orvanel::CheckTable(name.c_str(), &after, nullptr, &want).code());
    EXPECT_TRUE(after.empty()) << after[0].text;
    EXPECT_EQ(dbf, ReadFile(name + ".dbf"));
    EXPECT_EQ(rows, WalkTable(name, {"ID", "Address"}));
  }
}

}  // namespace
}  // namespace orvanel_test
