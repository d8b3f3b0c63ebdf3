#include "xbase/table_state.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/file.h"
#include "xbase/dbf/field_value.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_check.h"
#include "xbase/table_index.h"
#include "xbase/table_lock.h"
#include "xbase/table_tag.h"

namespace orvanel {

namespace {

// Field names are a few bytes long: comparing them here costs less than
// the call to the library's strcmp, which every field written would make.
inline bool SameSpelling(const char* spelling, const char* name) {
  for (;; ++spelling, ++name) {
    if (*spelling != *name) return false;
    if (*spelling == '\0') return true;
  }
}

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
  delete lock_;  // the files it holds go last
  index_ = nullptr;
  table_ = nullptr;
  lock_ = nullptr;
  can_write_ = false;
  changed_ = false;
  has_pending_ = false;
  has_current_ = false;
  cursor_.Invalidate();
  next_field_ = 0;
  spellings_.clear();
}

unsigned long TableState::Create() {
  Close();
  repairs_.clear();
  last_error_ = system_error::kInvalidParameter;
  if (name_.empty() || !definition_.complete()) return 0;
  TagDefinition tag = definition_.tag();
  KeyRule rule;
  if (!ResolveKey(tag, definition_.fields(), &rule)) return 0;
  tag.numeric = rule.numeric;
  tag.key_length = rule.key_length;
  // The files are held before anything in them changes: a table in use
  // elsewhere is left as it is.
  TableLock* lock = nullptr;
  last_error_ = TableLock::Take(DataPath(), IndexPath(), true, &lock);
  if (last_error_ != 0) return 0;
  TableFile* table = nullptr;
  IndexFile* index = nullptr;
  last_error_ = TableFile::CreateIn(lock->data(), definition_.fields(), &table);
  if (last_error_ == 0) {
    last_error_ = IndexFile::CreateIn(lock->index(), tag, {}, &index);
  }
  if (last_error_ != 0) {
    delete table;
    delete lock;
    return 0;
  }
  table_ = table;
  index_ = index;
  lock_ = lock;
  tag_ = tag;
  rule_ = rule;
  can_write_ = true;
  changed_ = true;
  return 1;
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

unsigned long TableState::ChooseTag(const IndexLayout& layout,
                                    const std::vector<FieldInfo>& fields, TagDefinition* tag,
                                    KeyRule* rule, std::vector<std::string>* rebuild) const {
  if (has_layout_tag_) {
    *tag = layout_tag_;
    if (!ResolveKey(*tag, fields, rule)) return system_error::kAccessDenied;
    if (!layout.tag_read) return 0;
    for (const TagDifference& d : CompareTag(layout, *tag)) {
      // Another program's index: rows added without their keys there would
      // leave it stale, and a rebuild would drop what it holds.
      if (!d.writer_mends && !repairing_) return system_error::kAccessDenied;
      rebuild->push_back(d.text);
    }
    return 0;
  }
  if (!layout.tag_read) return FallbackTag(fields, tag, rule) ? 0 : system_error::kAccessDenied;
  // The file's own tag, kept (rebuilt if need be) when we can evaluate it.
  *tag = layout.tag;
  if (!ResolveKey(*tag, fields, rule)) return system_error::kAccessDenied;
  for (const TagDifference& d : CompareTag(layout, *tag)) {
    if (!repairing_) return system_error::kAccessDenied;
    rebuild->push_back(d.text);
  }
  return 0;
}

unsigned long TableState::Open() {
  Close();
  repairs_.clear();
  last_error_ = system_error::kInvalidParameter;
  if (name_.empty()) return last_error_;
  TableFile* table = nullptr;
  last_error_ = TableFile::Open(DataPath().c_str(), false, &table);
  // Rows the header counts and the file lacks are lost: that is damage to
  // report, not a shape to read as if it were whole.
  if (last_error_ == 0 && !table->whole()) {
    delete table;
    last_error_ = kErrorInvalidData;
  }
  // The reason travels to the caller (a missing table is 2, a damaged one
  // 13); code 1, which would read as success, is reported as a general
  // failure.
  if (last_error_ == 1) last_error_ = system_error::kGenFailure;
  if (last_error_ != 0) return last_error_;
  table_ = table;
  return 1;
}

bool TableState::Writing() {
  last_error_ = BecomeWriter();
  return last_error_ == 0;
}

unsigned long TableState::BecomeWriter() {
  if (lock_ != nullptr) return can_write_ ? 0 : system_error::kAccessDenied;
  if (table_ == nullptr) return system_error::kInvalidParameter;
  // A layout or field type we do not write: refused before anything is
  // taken.
  if (!table_->appendable()) return system_error::kAccessDenied;
  // Whether there is an index to leave alone if writing is refused; one
  // that is missing is created when the files are taken.
  File* probe = nullptr;
  bool index_existed = File::Open(IndexPath().c_str(), File::kReadOnly, &probe) == 0;
  delete probe;
  TableLock* lock = nullptr;
  failed_file_.clear();
  unsigned long err = TableLock::Take(DataPath(), IndexPath(), false, &lock, &failed_file_);
  if (err != 0) return err;
  err = TakeOver(lock, index_existed);
  // Once taken over, the lock stays until the table is closed, even when
  // the index could not be rebuilt after all.
  if (err != 0 && lock_ != lock) {
    delete lock;
    if (!index_existed) (void)Env::Current()->RemoveFile(IndexPath().c_str());
  }
  return err;
}

bool TableState::RowsReadable(const TableFile& table, uint32_t rows) {
  std::vector<char> row(table.record_length());
  for (uint32_t r = 0; r < rows; ++r) {
    if (table.ReadUncounted(r, 1, row.data()) != 0) return false;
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

unsigned long TableState::TakeOver(TableLock* lock, bool index_existed) {
  // What the reader saw may be stale: the last writer may have appended or
  // packed since. Everything is read again through the held files.
  TableFile* table = nullptr;
  unsigned long err = TableFile::Attach(lock->data(), &table);
  if (err == 0 && !table->whole()) err = kErrorInvalidData;
  if (err == 0 && !table->appendable()) err = system_error::kAccessDenied;
  std::unique_ptr<TableFile> held_table(table);
  uint64_t past = 0;
  bool end_mark = false;
  if (err == 0) err = table->ReadTail(&past, &end_mark);
  if (err != 0) return err;
  // Our commit order leaves at most one row's worth past the count. Whole
  // rows beyond that are another writer's, and an engine that takes the
  // count from the file's size shows them: only a repair, on purpose,
  // counts them in; a writer leaves the table as it is.
  const uint32_t past_rows = past >= 2 * table->record_length() ? table->PastRows(past) : 0;
  if (past_rows != 0 && !repairing_) return kErrorInvalidData;

  IndexFile* index = nullptr;
  IndexLayout layout;
  bool opened = IndexFile::Attach(lock->index(), "", &index, &layout) == 0;
  std::unique_ptr<IndexFile> held_index(index);
  TagDefinition tag;
  KeyRule rule;
  std::vector<std::string> rebuild;
  err = ChooseTag(layout, table->fields(), &tag, &rule, &rebuild);
  if (err != 0) return err;
  if (past_rows != 0 && !RowsReadable(*table, past_rows)) return kErrorInvalidData;
  // Why the index is rebuilt, in the words of the check, judged before
  // anything changes.
  if (!opened) {
    rebuild.assign(1, index_existed ? UnsoundWords(layout) : kIndexMissing);
  } else if (rebuild.empty()) {
    // The index file does not record the key's type; the field does.
    if (layout.tag.numeric != rule.numeric) index->SetKeyType(rule.numeric);
    std::string why;
    if (layout.tag.key_length != rule.key_length) {
      rebuild.push_back(KeyLengthWords(layout.tag, rule.key_length));
    } else if (!IndexAgrees(*index, *table, rule, &why)) {
      rebuild.push_back(DisagreementWords(why));
    }
  }
  tag.numeric = rule.numeric;
  tag.key_length = rule.key_length;

  if (past_rows != 0) {
    err = table->CountIn(past_rows);
    if (err != 0) return err;
    repairs_.push_back("counted in " + PastRowsWords(past_rows) +
                       ", and gave the index their keys");
    past -= static_cast<uint64_t>(past_rows) * table->record_length();
  }
  TableFile::Mended mended;
  err = table->Tidy(&mended);
  if (err != 0) return err;
  const bool mended_table =
      past_rows != 0 || mended.bytes_dropped != 0 || mended.end_mark || mended.structural_flag;
  if (mended.bytes_dropped != 0) {
    repairs_.push_back("dropped " + (past_rows != 0 ? PartialRowWords(mended.bytes_dropped)
                                                     : PastCountWords(mended.bytes_dropped)));
  }
  if (mended.end_mark) repairs_.push_back(std::string("wrote the end mark (") + kEndMarkMissing + ")");
  if (mended.structural_flag) {
    repairs_.push_back(std::string("set the structural index flag (") + kStructuralFlagMissing + ")");
  }
  // What a pack killed part way left beside the table.
  for (const std::string& temp : {DataTempPath(), IndexTempPath()}) {
    if (Env::Current()->RemoveFile(temp.c_str()).ok()) {
      const std::string file = temp.substr(temp.find_last_of("/\\") + 1);
      repairs_.push_back("removed " + file + " (" + PackLeftoverWords(file) + ")");
    }
  }
  delete table_;
  table_ = held_table.release();
  index_ = opened ? held_index.release() : nullptr;
  lock_ = lock;
  tag_ = tag;
  rule_ = rule;
  can_write_ = true;
  changed_ = mended_table;
  cursor_.Invalidate();
  current_record_ = nullptr;
  if (!rebuild.empty() || past_rows != 0) {
    if (!RebuildIndex()) return system_error::kAccessDenied;
    for (const std::string& why : rebuild) repairs_.push_back("rebuilt the index (" + why + ")");
  }
  return 0;
}

bool TableState::RebuildIndex() {
  delete index_;
  index_ = nullptr;
  std::vector<IndexEntry> entries;
  if (CollectEntries(*table_, rule_, &entries) != 0 ||
      IndexFile::CreateIn(lock_->index(), tag_, std::move(entries), &index_) != 0) {
    index_ = nullptr;
    can_write_ = false;
    return false;
  }
  changed_ = true;
  return true;
}

unsigned long TableState::Close() {
  unsigned long result = 1;
  if (table_ != nullptr) {
    has_pending_ = false;
    // Pack and flush concern what this object wrote: a table it only read
    // is left byte for byte as it came.
    if (lock_ != nullptr) {
      // Engines that cached pages of the index before we changed it drop
      // them when the counter moved.
      if (changed_ && index_ != nullptr && index_->BumpChangeCounter() != 0) {
        result = 0;
      }
      if (flush_on_) {
        if (table_->Sync() != 0) result = 0;
        if (index_ != nullptr && index_->Sync() != 0) result = 0;
      }
      if (pack_on_ && can_write_ && Pack() != 0) result = 0;
    }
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
  // The new files are held as the table's before they take its names, so
  // that no other writer gets in between.
  TableLock* packed = nullptr;
  unsigned long err = TableLock::Take(data_temp, index_temp, true, &packed);
  if (err != 0) {
    // The data file's may have been made before the index's was refused.
    (void)Env::Current()->RemoveFile(data_temp.c_str());
    return err;
  }
  std::vector<IndexEntry> entries;
  const FieldInfo& field = table_->fields()[rule_.field];
  err = table_->WritePacked(packed->data(), [&](uint32_t n, const char* rec) {
    if (RecordIncluded(rule_, rec)) {
      entries.push_back(IndexEntry{RecordKey(rule_, field, rec), n});
    }
  });
  IndexFile* index = nullptr;
  if (err == 0) err = IndexFile::CreateIn(packed->index(), tag_, std::move(entries), &index);
  if (err == 0) err = index->Sync();
  delete index;
  // Each new file replaces its original in one step, so a reader that has
  // the old one open keeps reading it whole. Windows renames no file that
  // is open, ours included: there the files are let go of first, and a
  // reader elsewhere that has the table open makes the pack fail with the
  // table as it was.
  if (err == 0) {
    err = Env::Current()->RenameFile(data_temp.c_str(), DataPath().c_str()).code();
    if (err != 0) {
      Discard();
      delete packed;
      packed = nullptr;
      err = Env::Current()->RenameFile(data_temp.c_str(), DataPath().c_str()).code();
    }
  }
  if (err != 0) {
    delete packed;
    (void)Env::Current()->RemoveFile(data_temp.c_str());
    (void)Env::Current()->RemoveFile(index_temp.c_str());
    return err;
  }
  // A kill here leaves the old index beside the packed data file; it
  // disagrees with it and is rebuilt when the table is next written.
  err = Env::Current()->RenameFile(index_temp.c_str(), IndexPath().c_str()).code();
  if (err != 0 && packed != nullptr) {
    Discard();
    delete packed;
    packed = nullptr;
    err = Env::Current()->RenameFile(index_temp.c_str(), IndexPath().c_str()).code();
  }
  if (err != 0) (void)Env::Current()->RemoveFile(index_temp.c_str());
  delete packed;
  return err;
}

unsigned long TableState::Zap() {
  if (table_ == nullptr || !Writing()) return 0;
  has_pending_ = false;
  has_current_ = false;
  cursor_.Invalidate();
  // A table that is written keeps its index in step, so an empty one has
  // an empty index already (the catalog zaps every table it creates).
  if (table_->record_count() == 0) return 1;
  changed_ = true;
  if ((last_error_ = table_->Clear()) != 0) return 0;
  delete index_;
  index_ = nullptr;
  last_error_ = IndexFile::CreateIn(lock_->index(), tag_, {}, &index_);
  if (last_error_ != 0) {
    index_ = nullptr;
    can_write_ = false;
    return 0;
  }
  return 1;
}

unsigned long TableState::AddRecord() {
  if (table_ == nullptr) {
    last_error_ = system_error::kInvalidParameter;
    return 0;
  }
  if (!Writing()) return 0;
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
  if (i < spellings_.size() && SameSpelling(spellings_[i].data(), name)) {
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
  return WriteText(Field(field), text);
}

inline unsigned long TableState::WriteText(const FieldInfo* f, const char* text) {
  if (!has_pending_ || text == nullptr || f == nullptr) return 0;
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
  return WriteNumber(Field(field), negative, magnitude);
}

inline unsigned long TableState::WriteNumber(const FieldInfo* f, bool negative,
                                             uint64_t magnitude) {
  if (!has_pending_ || f == nullptr) return 0;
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
  changed_ = true;
  IndexEntry entry;
  bool included = RecordIncluded(rule_, pending_.data());
  if (included) {
    entry.key = RecordKey(rule_, table_->fields()[rule_.field], pending_.data());
    entry.record = table_->record_count() + 1;
  }
  // The row first, its key next, the count last: a reader that finds the
  // count finds the row and its key. The row is the one write call of a
  // commit; the key and the count are stores into pages the files
  // already hold (File::Update), unless the index grows a page.
  if (table_->AppendUncounted(pending_.data()) != 0) return 0;
  if ((included && index_->Insert(entry) != 0) || table_->CountAppended() != 0) {
    // Take the row back so that data and index agree, and rebuild the index
    // from the data whatever the failed commit left in it.
    cursor_.Invalidate();
    current_record_ = nullptr;
    if (table_->DropUncounted() != 0) can_write_ = false;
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
  // A field the number grammar does not accept, or a value beyond the 32
  // bits callers keep on every platform, is damage (13), which a walk must
  // not take for its end (0).
  bool negative = false;
  uint32_t magnitude = 0;
  if (!ReadWholeNumber32(rec + f->offset, f->width, &negative, &magnitude)) {
    return kErrorInvalidData;
  }
  // A negative number comes back as its two's complement, as a C cast of
  // the signed value would give it.
  *value = negative ? 0UL - magnitude : magnitude;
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

unsigned long TableState::WriteTextAt(int position, const char* text) {
  return WriteText(FieldAt(position), text);
}

unsigned long TableState::WriteNumberAt(int position, bool negative, uint64_t magnitude) {
  return WriteNumber(FieldAt(position), negative, magnitude);
}

}  // namespace orvanel
