// How a TableState becomes the table's writer: the files taken, read again
// through the held files, the index judged against the data file, and
// what a killed writer left mended.

#include <string>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/dbf/field_value.h"
#include "xbase/file_status.h"
#include "xbase/table_check.h"
#include "xbase/table_index.h"
#include "xbase/table_state.h"
#include "xbase/table_tag.h"

namespace orvanel {

struct TableState::Found {
  std::unique_ptr<TableFile> table;
  uint64_t past = 0;                 // bytes past the counted rows, as ReadTail counts them
  uint32_t past_rows = 0;            // of those, whole rows a repair counts in
  std::unique_ptr<IndexFile> index;  // null when the held index does not open
  TagDefinition tag;
  KeyRule rule;
  std::vector<std::string> rebuild;  // why the index is rebuilt
  bool mended_table = false;
};

Status TableState::BecomeWriter() {
  if (lock_ != nullptr) return can_write_ ? Status() : AccessDenied();
  if (table_ == nullptr) return InvalidParameter();
  // A layout or field type we do not write: refused before anything is
  // taken.
  if (!table_->appendable()) return AccessDenied();
  // Whether there is an index to leave alone if writing is refused; one
  // that is missing is created when the files are taken.
  std::unique_ptr<File> probe;
  const bool index_existed =
      Env::Current()->OpenFile(IndexPath().c_str(), File::kReadOnly, &probe).ok();
  probe.reset();
  std::unique_ptr<TableLock> lock;
  failed_file_.clear();
  Status s = TableLock::Take(DataPath(), IndexPath(), File::kOpenOnly, &lock, &failed_file_);
  if (!s.ok()) return s;
  s = TakeOver(&lock, index_existed);
  // Once taken over, the lock stays until the table is closed, even when
  // the index could not be rebuilt after all; else it goes here, and the
  // index it made with it.
  if (!s.ok() && lock != nullptr) {
    lock.reset();
    if (!index_existed) (void)Env::Current()->RemoveFile(IndexPath().c_str());
  }
  return s;
}

bool TableState::RowsReadable(const TableFile& table, uint32_t rows) {
  std::vector<char> row(table.record_length());
  for (uint32_t r = 0; r < rows; ++r) {
    if (!table.ReadUncounted(r, 1, row.data()).ok()) return false;
    if (row[0] != ' ' && row[0] != '*') return false;
    for (const FieldInfo& f : table.fields()) {
      if (!IsNumeric(f)) continue;
      const char* field = row.data() + f.offset;
      bool negative = false;
      uint64_t magnitude = 0;
      if (!ParseWholeNumber(field, f.width, &negative, &magnitude) &&
          !IsOverflowFill(field, f.width)) {
        return false;
      }
    }
  }
  return true;
}

Status TableState::ReadAfresh(TableLock* lock, Found* found) const {
  // What the reader saw may be stale: the last writer may have appended or
  // packed since. Everything is read again through the held files.
  Status s = TableFile::Attach(lock->data(), &found->table);
  if (!s.ok()) return s;
  TableFile& table = *found->table;
  if (!table.whole()) return InvalidData();
  if (!table.appendable()) return AccessDenied();
  bool end_mark = false;
  s = table.ReadTail(&found->past, &end_mark);
  if (!s.ok()) return s;
  // Our commit order leaves at most one row's worth past the count. Whole
  // rows beyond that are another writer's, and an engine that takes the
  // count from the file's size shows them: only a repair, on purpose,
  // counts them in; a writer leaves the table as it is.
  const uint64_t past = found->past;
  found->past_rows = past >= 2 * table.record_length() ? table.PastRows(past) : 0;
  if (found->past_rows != 0 && !repairing_) return InvalidData();
  return Status();
}

Status TableState::JudgeIndex(TableLock* lock, bool index_existed, Found* found) const {
  const TableFile& table = *found->table;
  IndexLayout layout;
  if (!IndexFile::Attach(lock->index(), "", &found->index, &layout).ok()) found->index.reset();
  Status s = ChooseTag(layout, table.fields(), &found->tag, &found->rule, &found->rebuild);
  if (!s.ok()) return s;
  if (found->past_rows != 0 && !RowsReadable(table, found->past_rows)) return InvalidData();
  const KeyRule& rule = found->rule;
  // Why the index is rebuilt, in the words of the check, judged before
  // anything changes.
  if (found->index == nullptr) {
    found->rebuild.assign(1, index_existed ? UnsoundWords(layout) : kIndexMissing);
  } else if (found->rebuild.empty()) {
    // The index file does not record the key's type; the field does.
    if (layout.tag.numeric != rule.numeric) found->index->SetKeyType(rule.numeric);
    std::string why;
    if (layout.tag.key_length != rule.key_length) {
      found->rebuild.push_back(KeyLengthWords(layout.tag, rule.key_length));
    } else if (!IndexAgrees(*found->index, table, rule, &why)) {
      found->rebuild.push_back(DisagreementWords(why));
    }
  }
  found->tag.numeric = rule.numeric;
  found->tag.key_length = rule.key_length;
  return Status();
}

Status TableState::Mend(Found* found) {
  TableFile& table = *found->table;
  const uint32_t past_rows = found->past_rows;
  if (past_rows != 0) {
    Status s = table.CountIn(past_rows);
    if (!s.ok()) return s;
    repairs_.push_back("counted in " + PastRowsWords(past_rows) +
                       ", and gave the index their keys");
  }
  TableFile::Mended mended;
  Status s = table.Tidy(&mended);
  if (!s.ok()) return s;
  found->mended_table =
      past_rows != 0 || mended.bytes_dropped != 0 || mended.end_mark || mended.structural_flag;
  if (mended.bytes_dropped != 0) {
    repairs_.push_back("dropped " + (past_rows != 0 ? PartialRowWords(mended.bytes_dropped)
                                                    : PastCountWords(mended.bytes_dropped)));
  }
  if (mended.end_mark)
    repairs_.push_back(std::string("wrote the end mark (") + kEndMarkMissing + ")");
  if (mended.structural_flag) {
    repairs_.push_back(std::string("set the structural index flag (") + kStructuralFlagMissing +
                       ")");
  }
  // What a pack killed part way left beside the table.
  for (const std::string& temp : {DataTempPath(), IndexTempPath()}) {
    if (Env::Current()->RemoveFile(temp.c_str()).ok()) {
      const std::string file = temp.substr(temp.find_last_of("/\\") + 1);
      repairs_.push_back("removed " + file + " (" + PackLeftoverWords(file) + ")");
    }
  }
  return Status();
}

Status TableState::TakeOver(std::unique_ptr<TableLock>* lock, bool index_existed) {
  Found found;
  Status s = ReadAfresh(lock->get(), &found);
  if (s.ok()) s = JudgeIndex(lock->get(), index_existed, &found);
  if (s.ok()) s = Mend(&found);
  if (!s.ok()) return s;
  table_ = std::move(found.table);
  plan_.clear();  // the fields as the held file has them
  index_ = std::move(found.index);
  lock_ = std::move(*lock);
  tag_ = found.tag;
  rule_ = found.rule;
  can_write_ = true;
  changed_ = found.mended_table;
  cursor_.Invalidate();
  current_record_ = nullptr;
  if (!found.rebuild.empty() || found.past_rows != 0) {
    // A rebuild that cannot be written fails with the system's reason
    // (a full disk, say), naming the index.
    s = RebuildIndex();
    if (!s.ok()) {
      failed_file_ = IndexPath();
      return s;
    }
    for (const std::string& why : found.rebuild) {
      repairs_.push_back("rebuilt the index (" + why + ")");
    }
  }
  return Status();
}

Status TableState::RebuildIndex() {
  index_.reset();
  std::vector<IndexEntry> entries;
  Status s = CollectEntries(*table_, rule_, &entries);
  if (s.ok()) s = IndexFile::CreateIn(lock_->index(), tag_, std::move(entries), &index_);
  if (!s.ok()) {
    index_.reset();
    can_write_ = false;
    return s;
  }
  changed_ = true;
  return Status();
}

bool TableState::FallbackTag(const std::vector<FieldInfo>& fields, TagDefinition* tag,
                             KeyRule* rule) const {
  if (definition_.has_tag()) {
    *tag = definition_.tag();
    if (ResolveKey(*tag, fields, rule)) return true;
  }
  // Nothing tells which tag the lost index held: key the first field, and
  // leave deleted rows out, as the catalog's own tags do.
  const FieldInfo& first = fields[0];
  *tag = TagDefinition();
  tag->name = first.name;
  tag->key = first.name;
  tag->filter = ".NOT. DELETED()";
  return ResolveKey(*tag, fields, rule);
}

Status TableState::ChooseTag(const IndexLayout& layout, const std::vector<FieldInfo>& fields,
                             TagDefinition* tag, KeyRule* rule,
                             std::vector<std::string>* rebuild) const {
  if (has_layout_tag_) {
    *tag = layout_tag_;
    if (!ResolveKey(*tag, fields, rule)) return AccessDenied();
    if (!layout.tag_read) return Status();
    for (const TagDifference& d : CompareTag(layout, *tag)) {
      // Another program's index: rows added without their keys there would
      // leave it stale, and a rebuild would drop what it holds.
      if (!d.writer_mends && !repairing_) return AccessDenied();
      rebuild->push_back(d.text);
    }
    return Status();
  }
  if (!layout.tag_read) return FallbackTag(fields, tag, rule) ? Status() : AccessDenied();
  // The file's own tag, kept (rebuilt if need be) when we can evaluate it.
  *tag = layout.tag;
  if (!ResolveKey(*tag, fields, rule)) return AccessDenied();
  for (const TagDifference& d : CompareTag(layout, *tag)) {
    if (!repairing_) return AccessDenied();
    rebuild->push_back(d.text);
  }
  return Status();
}

}  // namespace orvanel
