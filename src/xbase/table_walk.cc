// How a TableState walks the table and reads its fields, by name or by
// position; and how it finds a field by the caller's spelling of its name.

#include <array>
#include <cstring>

#include "platform/system_error.h"
#include "xbase/file_status.h"
#include "xbase/row_view.h"
#include "xbase/table_state.h"

namespace orvanel {

namespace {

// A spelling keeps its length in its last byte, past its terminator:
// names have at most ten bytes.
inline void NoteLength(std::array<char, 12>* spelling) {
  spelling->back() = static_cast<char>(std::strlen(spelling->data()));
}

// Whether `name` is `spelling`. Field names are a few bytes long and read
// on every field of every row: with the length known, each byte costs one
// comparison and no test for the end. The bytes of `name` are compared in
// order and the first that differs stops it, so nothing past the end of a
// shorter name is read.
inline bool SameSpelling(const std::array<char, 12>& spelling, const char* name) {
  const size_t n = static_cast<unsigned char>(spelling.back());
  const char* s = spelling.data();
  switch (n) {
    case 10:
      if (name[n - 10] != s[n - 10]) return false;
      [[fallthrough]];
    case 9:
      if (name[n - 9] != s[n - 9]) return false;
      [[fallthrough]];
    case 8:
      if (name[n - 8] != s[n - 8]) return false;
      [[fallthrough]];
    case 7:
      if (name[n - 7] != s[n - 7]) return false;
      [[fallthrough]];
    case 6:
      if (name[n - 6] != s[n - 6]) return false;
      [[fallthrough]];
    case 5:
      if (name[n - 5] != s[n - 5]) return false;
      [[fallthrough]];
    case 4:
      if (name[n - 4] != s[n - 4]) return false;
      [[fallthrough]];
    case 3:
      if (name[n - 3] != s[n - 3]) return false;
      [[fallthrough]];
    case 2:
      if (name[n - 2] != s[n - 2]) return false;
      [[fallthrough]];
    case 1:
      if (name[n - 1] != s[n - 1]) return false;
      [[fallthrough]];
    case 0:
      return name[n] == '\0';
    default:
      return false;
  }
}

}  // namespace

const FieldInfo* TableState::Field(const char* name) {
  if (table_ == nullptr || name == nullptr) return nullptr;
  // Callers spell a name the same way every time and name the fields in
  // the same order row after row: an exact comparison with the spelling
  // that last named the field after the last one found settles the usual
  // case.
  size_t i = next_field_;
  if (i < spellings_.size() && SameSpelling(spellings_[i], name)) {
    next_field_ = i + 1 < spellings_.size() ? i + 1 : 0;
    return &table_->fields()[i];
  }
  return FindField(name);
}

const FieldInfo* TableState::FindField(const char* name) {
  const std::vector<FieldInfo>& fields = table_->fields();
  if (spellings_.size() != fields.size()) {
    spellings_.resize(fields.size());
    for (size_t k = 0; k < fields.size(); ++k) {
      std::memcpy(spellings_[k].data(), fields[k].name, sizeof(fields[k].name));
      spellings_[k].back() = '\0';
      NoteLength(&spellings_[k]);
    }
  }
  size_t i = next_field_ < fields.size() ? next_field_ : 0;
  if (std::strcmp(spellings_[i].data(), name) != 0) {
    if (!FieldNameIs(fields[i], name)) {
      int found = FindFieldIndex(fields, name);
      if (found < 0) return nullptr;
      i = static_cast<size_t>(found);
    }
    // It matched, so it is no longer than a field name.
    std::strncpy(spellings_[i].data(), name, spellings_[i].size() - 1);
    NoteLength(&spellings_[i]);
  }
  next_field_ = i + 1 < fields.size() ? i + 1 : 0;
  return &fields[i];
}

int TableState::FieldPosition(const char* name) const {
  if (table_ == nullptr || name == nullptr) return -1;
  return FindFieldIndex(table_->fields(), name);
}

bool TableState::SeekLive(uint32_t r) {
  has_pending_ = false;
  has_current_ = false;
  current_record_ = nullptr;
  if (table_ == nullptr) return false;
  for (; r < table_->record_count(); ++r) {
    const char* rec = cursor_.At(*table_, r);
    if (rec == nullptr) return false;
    if (rec[0] != '*') {
      current_ = r;
      current_record_ = rec;
      has_current_ = true;
      return true;
    }
  }
  return false;
}

bool TableState::First() { return SeekLive(0); }

bool TableState::Next() {
  if (!has_current_) return false;
  return SeekLive(current_ + 1);
}

const char* TableState::CurrentRecord() {
  if (has_pending_) {
    if (unwritten_ != 0) BlankUnwritten();
    return pending_.data();
  }
  if (!has_current_) return nullptr;
  if (current_record_ == nullptr) current_record_ = cursor_.At(*table_, current_);
  return current_record_;
}

bool TableState::ReadText(const char* field, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  return ReadText(Field(field), buffer, size);
}

// Inline: a walk reads every field through here, by name or by position.
inline bool TableState::ReadText(const FieldInfo* f, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return false;
  return ReadFieldText(CurrentRecord(), f, buffer, size);
}

Status TableState::ReadNumber(const char* field, unsigned long* value) {
  if (value == nullptr) return InvalidParameter();
  return ReadNumber(Field(field), value);
}

inline Status TableState::ReadNumber(const FieldInfo* f, unsigned long* value) {
  if (value == nullptr) return InvalidParameter();
  return ReadFieldNumber(CurrentRecord(), f, value);
}

bool TableState::ReadTextAt(int position, char* buffer, unsigned size) {
  return ReadText(FieldAt(position), buffer, size);
}

Status TableState::ReadNumberAt(int position, unsigned long* value) {
  return ReadNumber(FieldAt(position), value);
}

RowView TableState::CurrentRow() {
  const char* record = CurrentRecord();
  if (record == nullptr) return RowView();
  return RowView(record, table_->fields());
}

}  // namespace orvanel
