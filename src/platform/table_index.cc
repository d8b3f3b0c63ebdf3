/*
 * Derives index entries from a table's records and checks an existing index against them. Both
 * jobs walk the data file in record order through one helper that applies the rule's filter, and
 * both compute keys with RecordKey, so building and checking cannot disagree on what a key is.
 */
#include "platform/table_index.h"

#include <algorithm>

#include "platform/record_cursor.h"
#include "platform/table_file.h"

namespace orvanel {

namespace {

// Calls fn(record number, record) for each record that passes the filter.
// False when the data file cannot be read.
template <typename Fn>
bool ForEachIncluded(const TableFile& table, const KeyRule& rule, Fn fn) {
  // Record numbers start at 1 while the cursor counts from 0, hence r + 1 below. The walk also
  // stops with false as soon as fn returns false.
  RecordCursor cursor;
  for (uint32_t r = 0; r < table.record_count(); ++r) {
    const char* rec = cursor.At(table, r);
    if (rec == nullptr) return false;
    if (RecordIncluded(rule, rec) && !fn(r + 1, rec)) return false;
  }
  return true;
}

}  // namespace

// The entries come out in record order, not key order. After a failure *out still holds those
// gathered before the unreadable record.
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

bool IndexAgrees(const IndexFile& index, const TableFile& table,
                 const KeyRule& rule) {
  std::vector<IndexEntry> entries;
  if (index.ReadAll(&entries) != 0) return false;
  // Sorted by record number, the entries can be compared with the table in a single pass.
  std::sort(entries.begin(), entries.end(),
            [](const IndexEntry& a, const IndexEntry& b) {
              return a.record < b.record;
            });
  const FieldInfo& field = table.fields()[rule.field];
  size_t next = 0;
  bool ok = ForEachIncluded(table, rule, [&](uint32_t r, const char* rec) {
    // With records 1 and 3 included and index entries for 1, 2 and 3, the second step finds 2
    // where 3 is due and fails. A duplicate entry is caught the same way.
    if (next >= entries.size() || entries[next].record != r) return false;
    if (entries[next].key != RecordKey(rule, field, rec)) return false;
    ++next;
    return true;
  });
  // Entries left over belong to records that the walk did not include, so they count as
  // disagreement.
  return ok && next == entries.size();
}

}  // namespace orvanel
