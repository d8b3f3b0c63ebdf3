#include "xbase/table_index.h"

#include <cstdint>
#include <vector>

#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"

namespace orvanel {

namespace {

// Calls fn(record number, record) for each record that passes the filter.
// False when the data file cannot be read.
template <typename Fn>
bool ForEachIncluded(const TableFile& table, const KeyRule& rule, Fn fn) {
  RecordCursor cursor;
  for (uint32_t r = 0; r < table.record_count(); ++r) {
    const char* rec = cursor.At(table, r);
    if (rec == nullptr) return false;
    if (RecordIncluded(rule, rec) && !fn(r + 1, rec)) return false;
  }
  return true;
}

}  // namespace

unsigned long CollectEntries(const TableFile& table, const KeyRule& rule,
                             std::vector<IndexEntry>* out) {
  out->clear();
  const FieldInfo& field = table.fields()[rule.field];
  bool ok = ForEachIncluded(table, rule, [&](uint32_t r, const char* rec) {
    IndexEntry e;
    e.key = RecordKey(rule, field, rec);
    e.record = r;
    out->push_back(std::move(e));
    return true;
  });
  return ok ? 0 : kErrorInvalidData;
}

bool IndexAgrees(const IndexFile& index, const TableFile& table, const KeyRule& rule,
                 std::string* why) {
  std::string unused;
  if (why == nullptr) why = &unused;
  // One pass over the index in key order, each entry checked against its
  // row, so that memory stays a few pages and a bit per row whatever the
  // table's size. Keys mostly come in record order, which the block cursor
  // serves; a jump outside its block reads just the one record, so an
  // index in another order costs a read per entry, not a block per entry.
  const uint32_t rows = table.record_count();
  const FieldInfo& field = table.fields()[rule.field];
  std::vector<uint8_t> seen(rows / 8 + 1, 0);
  std::vector<char> single(table.record_length());
  RecordCursor cursor;
  uint32_t previous = UINT32_MAX;  // 0-based row of the entry before
  uint32_t entries = 0;
  auto disagree = [why](const std::string& text, uint32_t record) {
    *why = text + " (record " + std::to_string(record) + ")";
    return false;
  };
  bool ok = true;
  unsigned long err = index.ForEach([&](const IndexEntry& e) {
    if (e.record < 1 || e.record > rows) {
      return ok = disagree("an entry for a record the data file lacks", e.record);
    }
    const uint32_t r = e.record - 1;
    uint8_t& byte = seen[r / 8];
    const uint8_t bit = static_cast<uint8_t>(1u << (r % 8));
    if (byte & bit) return ok = disagree("a second entry for one record", e.record);
    byte = static_cast<uint8_t>(byte | bit);
    const char* rec = nullptr;
    if (cursor.Holds(r) || r == previous + 1) {
      rec = cursor.At(table, r);
    } else if (table.ReadRecords(r, 1, single.data()) == 0) {
      rec = single.data();
    }
    previous = r;
    if (rec == nullptr) return ok = disagree("a record that cannot be read", e.record);
    if (!RecordIncluded(rule, rec)) {
      return ok = disagree("an entry for a row the tag leaves out (deleted)", e.record);
    }
    if (e.key != RecordKey(rule, field, rec)) {
      return ok = disagree("an entry whose key is not its row's", e.record);
    }
    ++entries;
    return true;
  });
  if (err != 0) {
    *why = "the tree is not sound (pages, links or key order)";
    return false;
  }
  if (!ok) return false;
  // Every entry is a distinct row that belongs in the tag; the index holds
  // them all when there are as many entries as such rows.
  uint32_t included = 0;
  if (!ForEachIncluded(table, rule, [&](uint32_t, const char*) {
        ++included;
        return true;
      })) {
    *why = "the data file cannot be read";
    return false;
  }
  if (entries != included) {
    *why = std::to_string(entries) + " entries for " + std::to_string(included) +
           " rows the tag holds";
    return false;
  }
  return true;
}

}  // namespace orvanel
