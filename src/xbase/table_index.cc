#include "xbase/table_index.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"
#include "xbase/file_status.h"
#include "xbase/table_tag.h"

namespace orvanel {

namespace {

std::string Disagreement(const char* text, uint32_t record) {
  return std::string(text) + " (record " + std::to_string(record) + ")";
}

}  // namespace

std::string UnfinishedCommitEntryWords(uint32_t record) {
  return "an entry for record " + std::to_string(record) +
         ", past the header's count (an unfinished commit)";
}

Status CollectEntries(const TableFile& table, const KeyRule& rule, std::vector<IndexEntry>* out) {
  out->clear();
  const FieldInfo& field = table.fields()[rule.field];
  RecordCursor cursor;
  for (uint32_t r = 0; r < table.record_count(); ++r) {
    const char* rec = cursor.At(table, r);
    if (rec == nullptr) return InvalidData();
    if (!RecordIncluded(rule, rec)) continue;
    IndexEntry e;
    e.key = RecordKey(rule, field, rec);
    e.record = r + 1;
    out->push_back(std::move(e));
  }
  return Status();
}

bool IndexAgrees(const IndexFile& index, const TableFile& table, const KeyRule& rule,
                 std::string* why) {
  IndexComparison comparison(index, table, rule);
  RecordCursor cursor;
  for (uint32_t r = 0; r < table.record_count(); ++r) {
    const char* rec = cursor.At(table, r);
    if (rec == nullptr) break;
    comparison.Record(r, rec);
  }
  return comparison.Agrees(why);
}

// The index in key order against the data file in record order, each read
// once and straight through: the walk notes each row's place in key order
// and the key there, and each record handed in afterwards is checked
// against what its place holds. A disagreement is told as the walk in key
// order meets it, whichever of the two passes finds it.
IndexComparison::IndexComparison(const IndexFile& index, const TableFile& table,
                                 const KeyRule& rule)
    : table_(table),
      rule_(rule),
      rows_(table.record_count()),
      place_(rows_, 0),
      key_size_(index.tag().key_length) {
  // Room for an entry per row, which a sound index has.
  keys_.reserve(static_cast<size_t>(rows_) * key_size_);
  Status walked = index.ForEach([&](const IndexEntry& e) {
    if (e.record > rows_) {
      // The key of a commit cut short between its key and its count: its
      // row is past the count, and the count is what a reader trusts.
      if (e.record == static_cast<uint64_t>(rows_) + 1 && !past_entry_) {
        past_entry_ = true;
      } else {
        // Beside a writer, a later commit's; else a record the data file
        // lacks (AllowLater decides).
        if (first_beyond_ == 0) first_beyond_ = e.record;
        if (e.record > last_beyond_) last_beyond_ = e.record;
      }
      return true;
    }
    if (e.record < 1) {
      walk_why_ = Disagreement("an entry for a record the data file lacks", e.record);
      return false;
    }
    uint32_t& place = place_[e.record - 1];
    if (place != 0) {
      walk_why_ = Disagreement("a second entry for one record", e.record);
      return false;
    }
    place = ++entries_;
    keys_.append(e.key);
    return true;
  });
  if (!walked.ok()) walk_why_ = kTreeTorn;
}

void IndexComparison::Record(uint32_t r, const char* record) {
  if (r != handed_ || r >= rows_) return;
  ++handed_;
  const bool included = RecordIncluded(rule_, record);
  if (included) ++included_;
  // Every entry walked comes before where the walk ended, so the first in
  // key order among those that are not their rows' is the first
  // disagreement of all.
  const uint32_t place = place_[r];
  if (place == 0 || place > first_bad_) return;
  if (!included) {
    first_bad_ = place;
    bad_why_ = Disagreement("an entry for a row the tag leaves out (deleted)", r + 1);
    return;
  }
  if (!RecordKeyIs(rule_, table_.fields()[rule_.field], record,
                   keys_.data() + static_cast<size_t>(place - 1) * key_size_, key_size_)) {
    first_bad_ = place;
    bad_why_ = Disagreement("an entry whose key is not its row's", r + 1);
  }
}

bool IndexComparison::Agrees(std::string* why) const {
  std::string unused;
  if (why == nullptr) why = &unused;
  if (first_bad_ != kNone) {
    *why = bad_why_;
    return false;
  }
  if (!walk_why_.empty()) {
    *why = walk_why_;
    return false;
  }
  if (first_beyond_ != 0 && last_beyond_ > later_) {
    *why = Disagreement("an entry for a record the data file lacks", first_beyond_);
    return false;
  }
  if (handed_ != rows_) {
    *why = "the data file cannot be read";
    return false;
  }
  // Every entry is a distinct row that belongs in the tag; the index holds
  // them all when there are as many entries as such rows.
  if (entries_ != included_) {
    *why = std::to_string(entries_) + " entries for " + std::to_string(included_) +
           " rows the tag holds";
    return false;
  }
  if (past_entry_ && later_ <= rows_) {
    *why = UnfinishedCommitEntryWords(rows_ + 1);
    return false;
  }
  return true;
}

bool IndexComparison::OnlyUnfinishedCommit() const {
  return past_entry_ && later_ <= rows_ && first_bad_ == kNone && walk_why_.empty() &&
         first_beyond_ == 0 && handed_ == rows_ && entries_ == included_;
}

}  // namespace orvanel
