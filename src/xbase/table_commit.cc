// How a writer adds rows: the record AddRecord starts, the fields written
// into it, and the commit that puts it into both files; and Zap.

#include "platform/system_error.h"
#include "xbase/file_status.h"
#include "xbase/dbf/field_value.h"
#include "xbase/table_state.h"

namespace orvanel {

Status TableState::Zap() {
  if (table_ == nullptr) return InvalidParameter();
  if (!Writing()) return last_error_;
  has_pending_ = false;
  has_current_ = false;
  cursor_.Invalidate();
  // A table that is written keeps its index in step, so an empty one has
  // an empty index already (the catalog zaps every table it creates).
  if (table_->record_count() == 0) return Status();
  changed_ = true;
  last_error_ = table_->Clear();
  if (!last_error_.ok()) return last_error_;
  index_.reset();
  last_error_ = IndexFile::CreateIn(lock_->index(), tag_, {}, &index_);
  if (!last_error_.ok()) {
    index_.reset();
    can_write_ = false;
  }
  return last_error_;
}

Status TableState::AddRecord() {
  if (table_ == nullptr) {
    last_error_ = InvalidParameter();
    return last_error_;
  }
  if (!Writing()) return last_error_;
  // One byte more than the record: the end mark's room, so that the row
  // goes to the file as it stands.
  pending_.assign(table_->record_length() + 1, ' ');
  has_pending_ = true;
  has_current_ = false;
  return Status();
}

bool TableState::WriteText(const char* field, const char* text) {
  if (!has_pending_ || text == nullptr) return false;
  return WriteText(Field(field), text);
}

inline bool TableState::WriteText(const FieldInfo* f, const char* text) {
  if (!has_pending_ || text == nullptr || f == nullptr) return false;
  char* out = pending_.data() + f->offset;
  if (IsNumeric(*f)) return FormatNumberText(text, f->width, f->decimals, out);
  FormatCharacter(text, f->width, out);
  return true;
}

bool TableState::WriteNumber(const char* field, bool negative, uint64_t magnitude) {
  if (!has_pending_) return false;
  return WriteNumber(Field(field), negative, magnitude);
}

inline bool TableState::WriteNumber(const FieldInfo* f, bool negative, uint64_t magnitude) {
  if (!has_pending_ || f == nullptr) return false;
  char* out = pending_.data() + f->offset;
  if (IsNumeric(*f)) return FormatWholeNumber(negative, magnitude, f->width, f->decimals, out);
  if (f->type == 'C') return FormatNumberAsCharacter(negative, magnitude, f->width, out);
  return false;
}

bool TableState::WriteTextAt(int position, const char* text) {
  return WriteText(FieldAt(position), text);
}

bool TableState::WriteNumberAt(int position, bool negative, uint64_t magnitude) {
  return WriteNumber(FieldAt(position), negative, magnitude);
}

Status TableState::Commit() {
  if (!has_pending_) return InvalidParameter();
  if (!can_write_) return AccessDenied();
  changed_ = true;
  // A key is at most a field's width (254), formed here without a string.
  char key[256];
  const bool included = RecordIncluded(rule_, pending_.data());
  if (included) {
    if (rule_.key_length > sizeof key) return InvalidParameter();
    WriteRecordKey(rule_, table_->fields()[rule_.field], pending_.data(), key);
  }
  // The row first, its key next, the count last: a reader that finds the
  // count finds the row and its key. The row is the one write call of a
  // commit; the key and the count are stores into pages the files
  // already hold (File::Update), unless the index grows a page.
  Status s = table_->AppendUncountedWithRoom(pending_.data());
  if (!s.ok()) return s;
  if (included) s = index_->Insert(key, rule_.key_length, table_->record_count() + 1);
  if (s.ok()) s = table_->CountAppended();
  if (!s.ok()) {
    // Take the row back so that data and index agree, and rebuild the index
    // from the data whatever the failed commit left in it.
    cursor_.Invalidate();
    current_record_ = nullptr;
    if (!table_->DropUncounted().ok()) can_write_ = false;
    RebuildIndex();
    return s;
  }
  has_pending_ = false;
  current_ = table_->record_count() - 1;
  current_record_ = nullptr;
  has_current_ = true;
  return Status();
}

}  // namespace orvanel
