#include "xbase/table_state.h"

#include <string>

#include "platform/system_error.h"
#include "xbase/file_status.h"
#include "xbase/table_tag.h"

namespace orvanel {

TableState::~TableState() { (void)Close(); }

void TableState::Discard() {
  index_.reset();
  table_.reset();
  lock_.reset();  // the files it holds go last
  can_write_ = false;
  changed_ = false;
  has_pending_ = false;
  plan_.clear();
  has_current_ = false;
  cursor_.Invalidate();
  next_field_ = 0;
  spellings_.clear();
}

Status TableState::Create() {
  (void)Close();
  repairs_.clear();
  last_error_ = InvalidParameter();
  if (name_.empty() || !definition_.complete()) return last_error_;
  TagDefinition tag = definition_.tag();
  KeyRule rule;
  if (!ResolveKey(tag, definition_.fields(), &rule)) return last_error_;
  tag.numeric = rule.numeric;
  tag.key_length = rule.key_length;
  // The files are held before anything in them changes: a table in use
  // elsewhere is left as it is.
  std::unique_ptr<TableLock> lock;
  std::unique_ptr<TableFile> table;
  std::unique_ptr<IndexFile> index;
  last_error_ = TableLock::Take(DataPath(), IndexPath(), File::kOpenOrMake, &lock);
  if (last_error_.ok())
    last_error_ = TableFile::CreateIn(lock->data(), definition_.fields(), &table);
  if (last_error_.ok()) last_error_ = IndexFile::CreateIn(lock->index(), tag, {}, &index);
  if (!last_error_.ok()) return last_error_;
  table_ = std::move(table);
  index_ = std::move(index);
  lock_ = std::move(lock);
  tag_ = tag;
  rule_ = rule;
  can_write_ = true;
  changed_ = true;
  return Status();
}

Status TableState::Open() {
  (void)Close();
  repairs_.clear();
  last_error_ = InvalidParameter();
  if (name_.empty()) return last_error_;
  std::unique_ptr<TableFile> table;
  last_error_ = TableFile::Open(DataPath().c_str(), &table, &unsound_);
  // Rows the header counts and the file lacks are lost: that is damage to
  // report, not a shape to read as if it were whole.
  if (last_error_.ok() && !table->whole()) {
    last_error_ = InvalidData();
  }
  // The reason travels to the caller (a missing table is 2, a damaged one
  // 13); code 1, which the face would report as success, is reported as a
  // general failure.
  if (last_error_.code() == 1) last_error_ = Status::FromCode(system_error::kGenFailure);
  if (!last_error_.ok()) return last_error_;
  table_ = std::move(table);
  return Status();
}

Status TableState::Close() {
  Status result;
  auto keep_first = [&result](Status s) {
    if (result.ok()) result = s;
  };
  if (table_ != nullptr) {
    has_pending_ = false;
    // Pack and flush concern what this object wrote: a table it only read
    // is left byte for byte as it came.
    if (lock_ != nullptr) {
      // Engines that cached pages of the index before we changed it drop
      // them when the counter moved.
      if (changed_ && index_ != nullptr) keep_first(index_->BumpChangeCounter());
      if (flush_on_) {
        keep_first(table_->Sync());
        if (index_ != nullptr) keep_first(index_->Sync());
      }
      if (pack_on_ && can_write_) keep_first(Pack());
    }
    Discard();
  }
  pack_on_ = false;
  flush_on_ = false;
  return result;
}

}  // namespace orvanel
