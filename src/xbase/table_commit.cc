// How a writer adds rows: the record AddRecord starts, the fields written
// into it, and the commit that puts it into both files; and Zap.

#include <cassert>
#include <cstring>

#include "platform/system_error.h"
#include "xbase/dbf/field_value.h"
#include "xbase/file_status.h"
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
  const size_t length = table_->record_length();
  const size_t fields = table_->fields().size();
  // The fields cover the record after its deletion flag (TableFile lays
  // them end to end), and each is written or blanked before the record is
  // read or committed: blanking it all first would write most bytes twice.
  // A table of more fields than unwritten_ has bits is blanked whole.
  if (plan_.size() != fields || pending_.size() != length + 1 || fields >= 64) MakePlan();
  pending_[0] = ' ';
  unwritten_ = fields < 64 ? (uint64_t{1} << fields) - 1 : 0;
  has_key_number_ = false;
  has_pending_ = true;
  has_current_ = false;
  return Status();
}

void TableState::MakePlan() {
  // One byte more than the record: the end mark's room, so that the row
  // goes to the file as it stands.
  pending_.assign(table_->record_length() + 1, ' ');
  plan_.clear();
  for (const FieldInfo& f : table_->fields()) {
    FieldPlan p;
    p.offset = f.offset;
    p.width = f.width;
    p.numeric = IsNumeric(f);
    p.whole_number = p.numeric && f.decimals == 0;
    plan_.push_back(p);
  }
}

inline void TableState::Written(size_t i) {
  if (i < 64) unwritten_ &= ~(uint64_t{1} << i);
  if (i == rule_.field) has_key_number_ = false;
}

inline void TableState::WrittenNumber(size_t i, bool negative, uint64_t magnitude) {
  if (i < 64) unwritten_ &= ~(uint64_t{1} << i);
  if (i != rule_.field) return;
  // The double nearest the number, as reading its text gives it: the
  // text is exact, and both round to the nearest. Never -0.
  has_key_number_ = plan_[i].numeric;
  const double value = static_cast<double>(magnitude);
  key_number_ = negative && magnitude != 0 ? -value : value;
}

void TableState::BlankUnwritten() {
  for (size_t i = 0; i < plan_.size() && i < 64; ++i) {
    if ((unwritten_ >> i & 1) == 0) continue;
    FieldPlan& p = plan_[i];
    std::memset(pending_.data() + p.offset, ' ', p.numeric ? p.width : p.dirty);
    p.dirty = 0;
  }
  unwritten_ = 0;
}

size_t TableState::FieldIndex(const FieldInfo* f) const {
  return static_cast<size_t>(f - table_->fields().data());
}

bool TableState::WriteText(const char* field, const char* text) {
  if (!has_pending_ || text == nullptr) return false;
  const FieldInfo* f = Field(field);
  return f != nullptr && WriteText(FieldIndex(f), text, kUnknownLength);
}

inline bool TableState::WriteText(size_t i, const char* text, size_t length) {
  if (text == nullptr) return false;
  FieldPlan& p = plan_[i];
  char* out = pending_.data() + p.offset;
  if (p.numeric) {
    const FieldInfo& f = table_->fields()[i];
    if (!FormatNumberText(text, f.width, f.decimals, out)) return false;
  } else {
    const size_t n = length == kUnknownLength ? TextLength(text, p.width) : length;
    p.dirty = static_cast<uint8_t>(FormatCharacterOver(text, n, p.width, p.dirty, out));
  }
  Written(i);
  return true;
}

bool TableState::WriteNumber(const char* field, bool negative, uint64_t magnitude) {
  if (!has_pending_) return false;
  const FieldInfo* f = Field(field);
  return f != nullptr && WriteNumber(FieldIndex(f), negative, magnitude);
}

inline bool TableState::WriteNumber(size_t i, bool negative, uint64_t magnitude) {
  // The usual field, several in every row, without a call; any other
  // goes the general way.
  const FieldPlan& p = plan_[i];
  if (!p.whole_number || magnitude > UINT32_MAX) return WriteOtherNumber(i, negative, magnitude);
  if (!PutWholeNumber(negative, static_cast<uint32_t>(magnitude), p.width,
                      pending_.data() + p.offset)) {
    return false;
  }
  WrittenNumber(i, negative, magnitude);
  return true;
}

bool TableState::WriteOtherNumber(size_t i, bool negative, uint64_t magnitude) {
  const FieldInfo& f = table_->fields()[i];
  FieldPlan& p = plan_[i];
  char* out = pending_.data() + p.offset;
  bool stored = false;
  if (p.numeric) {
    stored = FormatWholeNumber(negative, magnitude, f.width, f.decimals, out);
  } else if (f.type == 'C') {
    stored = FormatNumberAsCharacter(negative, magnitude, f.width, out);
    if (stored) p.dirty = f.width;
  }
  if (stored) WrittenNumber(i, negative, magnitude);
  return stored;
}

// A record being added has a plan for each field of the open table, so
// that a position the plan has is one the table has.
bool TableState::WriteTextAt(int position, const char* text) {
  const size_t i = static_cast<unsigned>(position);
  return has_pending_ && i < plan_.size() && WriteText(i, text, kUnknownLength);
}

bool TableState::WriteTextAt(int position, const char* text, size_t length) {
  const size_t i = static_cast<unsigned>(position);
  return has_pending_ && i < plan_.size() && WriteText(i, text, length);
}

bool TableState::WriteNumberAt(int position, bool negative, uint64_t magnitude) {
  const size_t i = static_cast<unsigned>(position);
  return has_pending_ && i < plan_.size() && WriteNumber(i, negative, magnitude);
}

Status TableState::Commit() {
  if (!has_pending_) return InvalidParameter();
  if (!can_write_) return AccessDenied();
  changed_ = true;
  if (unwritten_ != 0) BlankUnwritten();
  // A key is at most a field's width (254), formed here without a string.
  char key[256];
  const bool included = RecordIncluded(rule_, pending_.data());
  if (included) {
    if (rule_.key_length > sizeof key) return InvalidParameter();
    if (has_key_number_ && rule_.numeric) {
      WriteNumericKey(key_number_, key);
    } else {
      WriteRecordKey(rule_, table_->fields()[rule_.field], pending_.data(), key);
    }
  }
  // The row first, its key next, the count last: a reader that finds the
  // count finds the row and its key. The row is the one write call of a
  // commit; the key and the count are stores into pages the files
  // already hold (File::Update), unless the index grows a page.
  // The record AddRecord started, with the end mark's room after it.
  assert(pending_.size() == table_->record_length() + 1);
  // Counted rows only before the row goes: a commit that failed took its
  // row back, and a writer counts every whole row it found at take-over.
  assert(table_->whole());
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
    (void)RebuildIndex();
    return s;
  }
  assert(table_->whole());  // the count went last, and now holds the row
  has_pending_ = false;
  current_ = table_->record_count() - 1;
  current_record_ = nullptr;
  has_current_ = true;
  return Status();
}

}  // namespace orvanel
