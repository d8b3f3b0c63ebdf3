// How a writer's close packs the table: the live rows and their index
// written to new files beside the table, each then renamed over its
// original.

#include <string>

#include "platform/env.h"
#include "platform/system_error.h"
#include "xbase/file_status.h"
#include "xbase/table_state.h"

namespace orvanel {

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

Status TableState::WritePacked(TableLock* packed) {
  std::vector<IndexEntry> entries;
  const FieldInfo& field = table_->fields()[rule_.field];
  Status s = table_->WritePacked(packed->data(), [&](uint32_t n, const char* rec) {
    if (RecordIncluded(rule_, rec)) {
      entries.push_back(IndexEntry{RecordKey(rule_, field, rec), n});
    }
  });
  std::unique_ptr<IndexFile> index;
  if (s.ok()) s = IndexFile::CreateIn(packed->index(), tag_, std::move(entries), &index);
  if (s.ok()) s = index->Sync();
  return s;
}

Status TableState::ReplaceWithPacked(const std::string& temp, const std::string& path,
                                     std::unique_ptr<TableLock>* packed) {
  // Each new file replaces its original in one step, so a reader that has
  // the old one open keeps reading it whole. Windows renames no file that
  // is open, ours included: there the files are let go of first, and a
  // reader elsewhere that has the table open makes the pack fail with the
  // table as it was.
  Status s = Env::Current()->RenameFile(temp.c_str(), path.c_str());
  if (s.ok() || *packed == nullptr) return s;
  Discard();
  packed->reset();
  return Env::Current()->RenameFile(temp.c_str(), path.c_str());
}

Status TableState::Pack() {
  bool any = false;
  if (!AnyDeleted(&any)) return InvalidData();
  if (!any) return Status();
  const std::string data_temp = DataTempPath();
  const std::string index_temp = IndexTempPath();
  // The new files are held as the table's before they take its names, so
  // that no other writer gets in between. They are made new: whatever had
  // their names (left by a kill, or planted) goes first, link or file, and
  // is never written through or renamed over the table.
  (void)Env::Current()->RemoveFile(data_temp.c_str());
  (void)Env::Current()->RemoveFile(index_temp.c_str());
  std::unique_ptr<TableLock> packed;
  Status s = TableLock::Take(data_temp, index_temp, File::kMakeNew, &packed);
  if (!s.ok()) {
    // The data file's may have been made before the index's was refused.
    (void)Env::Current()->RemoveFile(data_temp.c_str());
    return s;
  }
  s = WritePacked(packed.get());
  if (s.ok()) s = ReplaceWithPacked(data_temp, DataPath(), &packed);
  if (!s.ok()) {
    packed.reset();
    (void)Env::Current()->RemoveFile(data_temp.c_str());
    (void)Env::Current()->RemoveFile(index_temp.c_str());
    return s;
  }
  // A kill here leaves the old index beside the packed data file; it
  // disagrees with it and is rebuilt when the table is next written.
  s = ReplaceWithPacked(index_temp, IndexPath(), &packed);
  if (!s.ok()) (void)Env::Current()->RemoveFile(index_temp.c_str());
  return s;
}

}  // namespace orvanel
