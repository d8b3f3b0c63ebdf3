#include "xbase/table_state.h"

#include <cstring>

#include "platform/directory.h"
#include "xbase/dbf/field_value.h"
#include "platform/filesystem.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_index.h"

namespace orvanel {

namespace {


bool IsNumeric(const FieldInfo& f) { return f.type == 'N' || f.type == 'F'; }
// Types whose bytes are text and can be handed out as such.
bool IsText(const FieldInfo& f) {
  return f.type == 'C' || IsNumeric(f) || f.type == 'D' || f.type == 'L' ||
         f.type == 'M';
}

}  // namespace

TableState::~TableState() { Close(); }

void TableState::Discard() {
  delete index_;
  delete table_;
  index_ = nullptr;
  table_ = nullptr;
  can_write_ = false;
  has_pending_ = false;
  has_current_ = false;
  cursor_.Invalidate();
  next_field_ = 0;
  spellings_.clear();
}

unsigned long TableState::Create() {
  Close();
  if (name_.empty() || !definition_.complete()) return 0;
  TagDefinition tag = definition_.tag();
  KeyRule rule;
  if (!ResolveKey(tag, definition_.fields(), &rule)) return 0;
  tag.numeric = rule.numeric;
  tag.key_length = rule.key_length;
  TableFile* table = nullptr;
  if (TableFile::Create(DataPath().c_str(), definition_.fields(), &table) != 0) {
    return 0;
  }
  IndexFile* index = nullptr;
  if (IndexFile::Create(IndexPath().c_str(), tag, {}, &index) != 0) {
    delete table;
    return 0;
  }
  table_ = table;
  index_ = index;
  tag_ = tag;
  rule_ = rule;
  can_write_ = true;
  return 1;
}

bool TableState::ChooseTag(TagDefinition* tag, KeyRule* rule) const {
  if (definition_.has_tag()) {
    *tag = definition_.tag();
    if (ResolveKey(*tag, table_->fields(), rule)) return true;
  }
  // Nothing tells which tag the lost index held: key the first field, and
  // leave deleted rows out, as the catalog's own tags do.
  const FieldInfo& first = table_->fields()[0];
  *tag = TagDefinition();
  tag->name = first.name;
  tag->key = first.name;
  tag->filter = ".NOT. DELETED()";
  return ResolveKey(*tag, table_->fields(), rule);
}

unsigned long TableState::Open() {
  Close();
  if (name_.empty()) return system_error::kInvalidParameter;
  TableFile* table = nullptr;
  unsigned long err = TableFile::Open(DataPath().c_str(), true, &table);
  if (err == system_error::kAccessDenied || err == system_error::kSharingViolation) {
    err = TableFile::Open(DataPath().c_str(), false, &table);
  }
  // The reason travels to the caller (a missing table is 2, a damaged one
  // 13); code 1, which would read as success, is reported as a general
  // failure.
  if (err != 0) return err == 1 ? system_error::kGenFailure : err;
  table_ = table;
  if (!table_->writable()) return 1;  // reading needs no index

  IndexFile* index = nullptr;
  IndexLayout layout;
  bool opened = IndexFile::Open(IndexPath().c_str(), "", true, &index,
                                &layout) == 0;
  index_ = index;
  // Another writer's index of a kind we cannot keep, damaged or not: a
  // rebuild would drop its other tags or change what its tag means, and
  // rows added without their keys there would leave it stale.
  if (layout.tag_count > 1 || !layout.machine_order || layout.unique) {
    return 1;  // reading only
  }
  bool rebuild = !opened;
  if (layout.tag_read) {
    // The file's own tag, kept (rebuilt if need be) when we can evaluate it.
    tag_ = layout.tag;
    if (!ResolveKey(tag_, table_->fields(), &rule_)) return 1;
  } else if (!ChooseTag(&tag_, &rule_)) {
    return 1;
  }
  // The index file does not record the key's type; the field does.
  if (opened && tag_.numeric != rule_.numeric) index_->SetKeyType(rule_.numeric);
  if (tag_.key_length != rule_.key_length) rebuild = true;
  tag_.numeric = rule_.numeric;
  tag_.key_length = rule_.key_length;
  if (table_->Tidy() != 0) return 1;
  // What a pack killed part way left beside the table.
  RemoveFile(DataTempPath().c_str());
  RemoveFile(IndexTempPath().c_str());
  can_write_ = true;
  if (rebuild || !IndexAgrees(*index_, *table_, rule_)) RebuildIndex();
  return 1;
}

bool TableState::RebuildIndex() {
  delete index_;
  index_ = nullptr;
  std::vector<IndexEntry> entries;
  if (CollectEntries(*table_, rule_, &entries) != 0 ||
      IndexFile::Create(IndexPath().c_str(), tag_, std::move(entries),
                        &index_) != 0) {
    index_ = nullptr;
    can_write_ = false;
    return false;
  }
  return true;
}

unsigned long TableState::Close() {
  unsigned long result = 1;
  if (table_ != nullptr) {
    has_pending_ = false;
    if (flush_on_ && can_write_) {
      if (table_->Sync() != 0) result = 0;
      if (index_ != nullptr && index_->Sync() != 0) result = 0;
    }
    if (pack_on_ && can_write_ && Pack() != 0) result = 0;
    Discard();
  }
  pack_on_ = false;
  flush_on_ = false;
  return result;
}

bool TableState::AnyDeleted(bool* any) {
  *any = false;
  for (uint32_t r = 0; r < table_->record_count(); ++r) {
    const char* rec = cursor_.At(*table_, r);
    if (rec == nullptr) return false;
    if (rec[0] == '*') {
      *any = true;
      break;
    }
  }
  return true;
}

unsigned long TableState::Pack() {
  bool any = false;
  if (!AnyDeleted(&any)) return kErrorInvalidData;
  if (!any) return 0;
  const std::string data_temp = DataTempPath();
  const std::string index_temp = IndexTempPath();
  std::vector<IndexEntry> entries;
  const FieldInfo& field = table_->fields()[rule_.field];
  unsigned long err =
      table_->WritePacked(data_temp.c_str(), [&](uint32_t n, const char* rec) {
        if (RecordIncluded(rule_, rec)) {
          entries.push_back(IndexEntry{RecordKey(rule_, field, rec), n});
        }
      });
  IndexFile* index = nullptr;
  if (err == 0) {
    err = IndexFile::Create(index_temp.c_str(), tag_, std::move(entries), &index);
  }
  if (err == 0) err = index->Sync();
  delete index;
  // Windows renames no file that is open, so both go first; nothing is
  // written to the table after this anyway.
  Discard();
  if (err == 0) err = RenameFile(data_temp.c_str(), DataPath().c_str());
  if (err != 0) {
    RemoveFile(data_temp.c_str());
    RemoveFile(index_temp.c_str());
    return err;
  }
  // A kill here leaves the old index beside the packed data file; it
  // disagrees with it and is rebuilt when the table is next opened.
  err = RenameFile(index_temp.c_str(), IndexPath().c_str());
  if (err != 0) RemoveFile(index_temp.c_str());
  return err;
}

unsigned long TableState::Zap() {
  if (table_ == nullptr || !can_write_) return 0;
  has_pending_ = false;
  has_current_ = false;
  cursor_.Invalidate();
  // A table that is written keeps its index in step, so an empty one has
  // an empty index already (the catalog zaps every table it creates).
  if (table_->record_count() == 0) return 1;
  if (table_->Clear() != 0) return 0;
  delete index_;
  index_ = nullptr;
  if (IndexFile::Create(IndexPath().c_str(), tag_, {}, &index_) != 0) {
    index_ = nullptr;
    can_write_ = false;
    return 0;
  }
  return 1;
}

unsigned long TableState::AddRecord() {
  if (table_ == nullptr || !can_write_) return 0;
  pending_.assign(table_->record_length(), ' ');
  has_pending_ = true;
  has_current_ = false;
  return 1;
}

const FieldInfo* TableState::Field(const char* name) {
  if (table_ == nullptr || name == nullptr) return nullptr;
  // Callers spell a name the same way every time and name the fields in
  // the same order row after row: an exact comparison with the spelling
  // that last named the field after the last one found settles the usual
  // case.
  size_t i = next_field_;
  if (i < spellings_.size() && std::strcmp(spellings_[i].data(), name) == 0) {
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
  }
  next_field_ = i + 1 < fields.size() ? i + 1 : 0;
  return &fields[i];
}

unsigned long TableState::WriteText(const char* field, const char* text) {
  if (!has_pending_ || text == nullptr) return 0;
  const FieldInfo* f = Field(field);
  if (f == nullptr) return 0;
  char* out = pending_.data() + f->offset;
  if (IsNumeric(*f)) {
    return FormatNumberText(text, f->width, f->decimals, out) ? 1 : 0;
  }
  FormatCharacter(text, f->width, out);
  return 1;
}

unsigned long TableState::WriteNumber(const char* field, bool negative,
                                      uint64_t magnitude) {
  if (!has_pending_) return 0;
  const FieldInfo* f = Field(field);
  if (f == nullptr) return 0;
  char* out = pending_.data() + f->offset;
  bool ok = false;
  if (IsNumeric(*f)) {
    ok = FormatWholeNumber(negative, magnitude, f->width, f->decimals, out);
  } else if (f->type == 'C') {
    ok = FormatNumberAsCharacter(negative, magnitude, f->width, out);
  }
  return ok ? 1 : 0;
}

unsigned long TableState::Commit() {
  if (!has_pending_ || !can_write_) return 0;
  IndexEntry entry;
  bool included = RecordIncluded(rule_, pending_.data());
  if (included) {
    entry.key = RecordKey(rule_, table_->fields()[rule_.field], pending_.data());
    entry.record = table_->record_count() + 1;
  }
  if (table_->Append(pending_.data()) != 0) return 0;
  if (included && index_->Insert(entry) != 0) {
    // Take the row back so that data and index agree, and rebuild the index
    // from the data whatever the failed insert left in it.
    cursor_.Invalidate();
    current_record_ = nullptr;
    if (table_->DropLast() != 0) can_write_ = false;
    RebuildIndex();
    return 0;
  }
  has_pending_ = false;
  current_ = table_->record_count() - 1;
  current_record_ = nullptr;
  has_current_ = true;
  return 1;
}

unsigned long TableState::SeekLive(uint32_t r) {
  has_pending_ = false;
  has_current_ = false;
  current_record_ = nullptr;
  if (table_ == nullptr) return 0;
  for (; r < table_->record_count(); ++r) {
    const char* rec = cursor_.At(*table_, r);
    if (rec == nullptr) return 0;
    if (rec[0] != '*') {
      current_ = r;
      current_record_ = rec;
      has_current_ = true;
      return 1;
    }
  }
  return 0;
}

unsigned long TableState::First() { return SeekLive(0); }

unsigned long TableState::Next() {
  if (!has_current_) return 0;
  return SeekLive(current_ + 1);
}

const char* TableState::CurrentRecord() {
  if (has_pending_) return pending_.data();
  if (!has_current_) return nullptr;
  if (current_record_ == nullptr) current_record_ = cursor_.At(*table_, current_);
  return current_record_;
}

unsigned long TableState::ReadText(const char* field, char* buffer,
                                   unsigned size) {
  if (buffer == nullptr || size == 0) return 0;
  return ReadText(Field(field), buffer, size);
}

// Inline: a walk reads every field through here, by name or by position.
inline unsigned long TableState::ReadText(const FieldInfo* f, char* buffer, unsigned size) {
  if (buffer == nullptr || size == 0) return 0;
  const char* rec = CurrentRecord();
  if (f == nullptr || rec == nullptr || !IsText(*f)) return 0;
  size_t begin = 0, length = 0;
  TrimField(rec + f->offset, f->width, IsNumeric(*f), &begin, &length);
  // A text longer than the buffer is cut to fit: the catalog reads the
  // widest fields into buffers one byte too small for their full width.
  if (length > size - 1) length = size - 1;
  std::memcpy(buffer, rec + f->offset + begin, length);
  buffer[length] = '\0';
  return 1;
}

unsigned long TableState::ReadNumber(const char* field, unsigned long* value) {
  if (value == nullptr) return 0;
  return ReadNumber(Field(field), value);
}

inline unsigned long TableState::ReadNumber(const FieldInfo* f, unsigned long* value) {
  if (value == nullptr) return 0;
  const char* rec = CurrentRecord();
  if (f == nullptr || rec == nullptr || !(IsNumeric(*f) || f->type == 'C')) {
    return 0;
  }
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ParseWholeNumber(rec + f->offset, f->width, &negative, &magnitude)) {
    return 0;
  }
  const unsigned long max = static_cast<unsigned long>(-1);
  if (!negative) {
    if (magnitude > max) return 0;
    *value = static_cast<unsigned long>(magnitude);
  } else {
    // A negative number comes back as its two's complement, as a C cast
    // of the signed value would give it.
    if (magnitude > max / 2 + 1) return 0;
    *value = 0UL - static_cast<unsigned long>(magnitude);
  }
  return 1;
}

int TableState::FieldPosition(const char* name) const {
  if (table_ == nullptr || name == nullptr) return -1;
  return FindFieldIndex(table_->fields(), name);
}

inline const FieldInfo* TableState::FieldAt(int position) const {
  if (table_ == nullptr || position < 0 ||
      static_cast<size_t>(position) >= table_->fields().size()) {
    return nullptr;
  }
  return &table_->fields()[static_cast<size_t>(position)];
}

unsigned long TableState::ReadTextAt(int position, char* buffer, unsigned size) {
  return ReadText(FieldAt(position), buffer, size);
}

unsigned long TableState::ReadNumberAt(int position, unsigned long* value) {
  return ReadNumber(FieldAt(position), value);
}

}  // namespace orvanel
