// The check that a table's index holds exactly the entries of its data
// file, made entry by entry as the index is walked. Keys here are a
// permutation of the record numbers, so that the walk reaches the rows
// out of record order and across several of the cursor's blocks.

#include "xbase/table_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/store_files.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_key.h"

namespace orvanel_test {
namespace {

using orvanel::IndexEntry;
using orvanel::IndexFile;
using orvanel::TableFile;

constexpr uint32_t kRows = 4000;                  // about three 64 KiB blocks of 46 bytes
// At 46 bytes a row, a 64 KiB block holds about 1424 rows, so these fall in the first, second and
// third block. The loop in MakeTable and the count of 3 expected below both depend on this list.
constexpr uint32_t kDeleted[] = {3, 1500, 3999};  // 1-based

// Sets only name, type and width. A caller that uses the field without creating a table from it
// must set offset itself, as the last test here does.
orvanel::FieldInfo Field(const char* name, char type, uint8_t width) {
  orvanel::FieldInfo f;
  std::snprintf(f.name, sizeof(f.name), "%s", name);
  f.type = type;
  f.width = width;
  return f;
}

// A table of kRows rows, ID = record number, NAME a scrambled number.
orvanel_test::TableAt MakeTable(const std::string& path) {
  orvanel_test::TableAt table;
  EXPECT_EQ(0u,
            orvanel_test::CreateTableAt(path, {Field("ID", 'N', 5), Field("NAME", 'C', 40)}, &table)
                .code());
  // An EXPECT does not leave the function, so a failed creation has to return here before the
  // pointer is used. The caller's ASSERT_TRUE then stops the test.
  if (!table.get()) return table;
  for (uint32_t r = 1; r <= kRows; ++r) {
    bool deleted = false;
    for (uint32_t d : kDeleted) deleted |= d == r;
    char rec[64];
    // The row is 1 + 5 + 40 = 46 characters, which fits rec with its closing zero. 10007 is prime
    // and r stays below it, so no two rows share a NAME: records 1, 2 and 3 get 7919, 5831 and
    // 3743. The largest product, 4000 * 7919, still fits in 32 bits.
    std::snprintf(rec, sizeof(rec), "%c%5u%-40u", deleted ? '*' : ' ', r, (r * 7919u) % 10007u);
    EXPECT_EQ(0u, orvanel_test::AppendRecord(table.get(), rec).code());
  }
  return table;
}

// Fits only the two fields MakeTable writes: ID gives a numeric key of 8 bytes, and any other key
// is taken as text of 40 bytes, the width of NAME.
orvanel::TagDefinition Tag(const char* key, bool filtered) {
  orvanel::TagDefinition tag;
  tag.name = "T";
  tag.key = key;
  tag.filter = filtered ? ".NOT. DELETED()" : "";
  // The conversion to std::string makes this compare the text; two plain pointers would be
  // compared by address.
  tag.numeric = std::string(key) == "ID";
  tag.key_length = tag.numeric ? 8 : 40;
  return tag;
}

TEST(TableIndexTest, AgreesOnlyWithExactlyTheRowsOfTheTag) {
  ScratchDir dir;
  orvanel_test::TableAt table = MakeTable(dir / "T.dbf");
  ASSERT_TRUE(table);
  const struct {
    const char* what;
    const char* key;
    bool filtered;
    // Changes the entries the tag should hold into those the index gets.
    void (*spoil)(std::vector<IndexEntry>* e);
    bool agrees;
  } cases[] = {
      {"record order", "ID", true, [](std::vector<IndexEntry>*) {}, true},
      {"scrambled order", "NAME", true, [](std::vector<IndexEntry>*) {}, true},
      {"deleted rows kept without a filter", "NAME", false, [](std::vector<IndexEntry>*) {}, true},
      {"an entry missing", "NAME", true,
       [](std::vector<IndexEntry>* e) { e->erase(e->begin() + 2000); }, false},
      {"the last entry missing", "ID", true, [](std::vector<IndexEntry>* e) { e->pop_back(); },
       false},
      {"a key changed", "NAME", true, [](std::vector<IndexEntry>* e) { (*e)[1234].key[0] = 'x'; },
       false},
      {"an entry past the last row", "NAME", true,
       [](std::vector<IndexEntry>* e) {
         // Row 4001 does not exist. The key is a real one, so only the record number can give the
         // entry away.
         e->push_back({(*e)[0].key, kRows + 1});
       },
       false},
      {"an entry for record 0", "ID", true,
       [](std::vector<IndexEntry>* e) {
         // Record numbers start at 1, so 0 lies before the first row and must be refused before it
         // is used to find one.
         e->push_back({(*e)[0].key, 0});
       },
       false},
      {"a row twice, under another key", "NAME", true,
       [](std::vector<IndexEntry>* e) {
         // Both the key and the record occur in the index, but not together. The record now has
         // two entries, and its row can match only one of them.
         e->push_back({(*e)[5].key, (*e)[9].record});
       },
       false},
      {"a deleted row in a filtered tag", "NAME", true,
       [](std::vector<IndexEntry>* e) {
         char name[41];
         // This forms the NAME that MakeTable gave record 1500, which is 191. The key is thus
         // right for its row, and only the filter makes the entry wrong.
         std::snprintf(name, sizeof(name), "%-40u", (kDeleted[1] * 7919u) % 10007u);
         e->push_back({orvanel::CharacterKey(name, 40, 40), kDeleted[1]});
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orvanel::TagDefinition tag = Tag(c.key, c.filtered);
    orvanel::KeyRule rule;
    ASSERT_TRUE(orvanel::ResolveKey(tag, table->fields(), &rule));
    std::vector<IndexEntry> entries;
    ASSERT_EQ(0u, orvanel::CollectEntries(*table, rule, &entries).code());
    // Checked before the entries are spoiled, so that each case starts from a correct set: 4000
    // rows, or 3997 when the filter leaves out the deleted ones.
    ASSERT_EQ(c.filtered ? kRows - 3 : kRows, entries.size());
    c.spoil(&entries);
    orvanel_test::IndexAt raw;
    ASSERT_EQ(0u, orvanel_test::CreateIndexAt((dir / "T.cdx").c_str(), tag, entries, &raw).code());
    orvanel_test::IndexAt index = std::move(raw);
    // The table and rule are the same in making and checking, so the answer turns on what spoil
    // did to the entries alone.
    EXPECT_EQ(c.agrees, orvanel::IndexAgrees(*index, *table, rule));
  }
}

TEST(TableIndexTest, ForEachVisitsInKeyOrderAndStopsWhenAsked) {
  ScratchDir dir;
  orvanel::TagDefinition tag = Tag("ID", false);
  std::vector<IndexEntry> entries;
  for (uint32_t r = 1; r <= 3000; ++r) {
    // Keys fall as record numbers rise: record 1 gets 2999 and record 3000 gets 0. A walk in
    // record order would therefore be the exact reverse of the one expected.
    entries.push_back({orvanel::NumericKey(3000.0 - r), r});
  }
  orvanel_test::IndexAt raw;
  ASSERT_EQ(0u, orvanel_test::CreateIndexAt((dir / "T.cdx").c_str(), tag, entries, &raw).code());
  orvanel_test::IndexAt index = std::move(raw);
  std::vector<IndexEntry> all;
  // ReadAll serves as the reference for the walk, entry by entry, while the check on the first
  // record ties both to key order.
  ASSERT_EQ(0u, index->ReadAll(&all).code());
  std::vector<IndexEntry> seen;
  EXPECT_EQ(0u, index
                    ->ForEach([&](const IndexEntry& e) {
                      seen.push_back(e);
                      return true;
                    })
                    .code());
  ASSERT_EQ(all.size(), seen.size());
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].record, seen[i].record);
    EXPECT_EQ(all[i].key, seen[i].key);
  }
  EXPECT_EQ(3000u, seen.front().record);  // the smallest key first
  size_t calls = 0;
  // The callback returns false on its 700th call, and that call is counted. Stopping early is not
  // an error, so the status is still 0.
  EXPECT_EQ(0u, index->ForEach([&](const IndexEntry&) { return ++calls < 700; }).code());
  EXPECT_EQ(700u, calls);
}

// The in-place comparison the check makes per row answers as comparing
// the formed key would, for numbers read leniently and for texts.
TEST(TableIndexTest, RecordKeyIsAgreesWithTheFormedKey) {
  const struct {
    char type;
    const char* field;  // the field's bytes, its width
  } kCases[] = {
      {'N', "   42"}, {'N', "  -42"}, {'N', "     "}, {'N', "*****"}, {'N', "  1.5"},
      {'N', " 12ab"}, {'C', "name "}, {'C', "     "}, {'C', "a b c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(1, c.type) + " \"" + c.field + "\"");
    orvanel::FieldInfo field = Field("K", c.type, 5);
    // The key bytes start after the deletion flag, for which the record below has a leading blank.
    field.offset = 1;
    const std::string record = std::string(" ") + c.field;
    orvanel::KeyRule rule;
    rule.numeric = c.type == 'N';
    // A number gives a key of 8 bytes whatever the width of its field, while a text key is as long
    // as the field, 5 here.
    rule.key_length = rule.numeric ? 8 : 5;
    const std::string key = orvanel::RecordKey(rule, field, record.c_str());
    EXPECT_TRUE(orvanel::RecordKeyIs(rule, field, record.c_str(), key.data(), key.size()));
    std::string other = key;
    // Changing one bit in the last byte keeps the length and all earlier bytes equal, so a
    // comparison that stops short of the end would be caught.
    other.back() = static_cast<char>(other.back() ^ 1);
    EXPECT_FALSE(orvanel::RecordKeyIs(rule, field, record.c_str(), other.data(), other.size()));
    // The first bytes match completely here. The sizes must be compared too, and a trailing blank
    // does not count as padding.
    const std::string longer = key + " ";
    EXPECT_FALSE(orvanel::RecordKeyIs(rule, field, record.c_str(), longer.data(), longer.size()));
  }
}

}  // namespace
}  // namespace orvanel_test
