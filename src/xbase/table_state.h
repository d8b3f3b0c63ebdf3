// What a table object holds: its name and definition, and, while the table
// is open, its data file, its index, the record being added and the walk's
// position. CXDataBase and CXDataBaseL are a thin face over this.
//
// Opening reads: the data file opened for reading only, nothing locked,
// nothing changed, no index needed. The first write (AddRecord, Zap)
// makes this object the table's writer: it takes the table's lock
// (TableLock), reads the data file's header and the index afresh through
// the held files, and only then mends what a killed writer left and checks
// the index against the data file, rebuilding it when they disagree. It
// stays the writer until the table is closed. A table is written only when
// its index can be kept in step (one machine-order tag whose key and
// filter the store can evaluate; see CXDataBaseL::OpenTable).
//
// Every operation that can fail returns a Status; CXDataBase turns it into
// the results it documents. What each concern does lives in a file of its
// own: creating and opening (table_state.cc), taking the writer's role
// (table_take_over.cc), adding rows (table_commit.cc), packing
// (table_pack.cc), and the walk and its fields (table_walk.cc).

#ifndef ORVANEL_XBASE_TABLE_STATE_H_
#define ORVANEL_XBASE_TABLE_STATE_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"
#include "xbase/row_view.h"
#include "xbase/table_definition.h"
#include "xbase/table_key.h"
#include "xbase/table_lock.h"

namespace orvanel {

class TableState {
 public:
  TableState() = default;
  ~TableState();
  TableState(const TableState&) = delete;
  TableState& operator=(const TableState&) = delete;

  void set_name(const char* name) { name_ = name != nullptr ? name : ""; }
  TableDefinition* definition() { return &definition_; }
  // The tag the table's layout gives it, from the program that made the
  // table: a writer rebuilds the index with it when the index is missing or
  // damaged or its one tag is another (CompareTag). Kept until replaced;
  // without it, the index's own tag is kept, else AddTag's, else one keyed
  // on the first field.
  void set_layout_tag(const TagDefinition& tag) {
    layout_tag_ = tag;
    has_layout_tag_ = true;
  }
  // A repair takes the table on purpose: it also rebuilds an index of a
  // kind a writer leaves alone, and counts in whole rows past the header's
  // count, which a writer refuses (13).
  void set_repairing() { repairing_ = true; }
  void set_pack_on() { pack_on_ = true; }
  void set_flush_on() { flush_on_ = true; }

  // The result of the last failure of Create, Open, Zap or AddRecord (32
  // when the table was in use), success when the last of them succeeded.
  Status last_error() const { return last_error_; }
  // What the writer mended when it took the table, one line each.
  const std::vector<std::string>& repairs() const { return repairs_; }
  // After BecomeWriter failed: the file that could not be taken ("" when
  // both were taken and the table itself was refused).
  const std::string& failed_file() const { return failed_file_; }
  // After Open failed with 13 for a data file whose header is unsound:
  // what is wrong with it, in words ("" otherwise).
  const std::string& unsound() const { return unsound_; }
  // Takes the writer role now, as a first write does.
  Status BecomeWriter();

  // What CXDataBase and CXDataBaseL document, as a Status: a failure is
  // never a number that could read as success.
  Status Create();
  // A code 1 from the system, which the face would report as success, is
  // reported as a general failure (31).
  Status Open();
  Status Close();
  Status Zap();
  Status AddRecord();
  Status Commit();
  // Whether the value was stored in the record AddRecord added.
  bool WriteText(const char* field, const char* text);
  bool WriteNumber(const char* field, bool negative, uint64_t magnitude);
  // Whether a live record is current after the move.
  bool First();
  bool Next();
  // Whether the text was read into `buffer`.
  bool ReadText(const char* field, char* buffer, unsigned size);
  // Success; 13 (kInvalidData) for a field that holds no number within 32
  // bits; 87 (kInvalidParameter) without a current record or such a field.
  Status ReadNumber(const char* field, unsigned long* value);
  int FieldPosition(const char* name) const;
  bool ReadTextAt(int position, char* buffer, unsigned size);
  Status ReadNumberAt(int position, unsigned long* value);
  // The record ReadField reads, to read several of its fields (row_view.h);
  // a view without a record when there is none.
  RowView CurrentRow();
  bool WriteTextAt(int position, const char* text);
  // The same for a text of `length` bytes, its NUL not looked for.
  bool WriteTextAt(int position, const char* text, size_t length);
  bool WriteNumberAt(int position, bool negative, uint64_t magnitude);

 private:
  // What TakeOver found in the held files, before anything is changed.
  struct Found;

  std::string DataPath() const { return name_ + ".dbf"; }
  std::string IndexPath() const { return name_ + ".cdx"; }
  // Where a pack writes the new files before they replace the old ones.
  std::string DataTempPath() const { return name_ + ".dbf.tmp"; }
  std::string IndexTempPath() const { return name_ + ".cdx.tmp"; }

  // The field called `name`, trying first the one after the field last
  // found: rows are read and written field after field in the same order.
  const FieldInfo* Field(const char* name);
  // The same, the long way: by comparing names without regard to case.
  const FieldInfo* FindField(const char* name);
  // The field at `position` of the open table, or null. Inline: a walk by
  // position reads every field of a row through here.
  const FieldInfo* FieldAt(int position) const {
    if (table_ == nullptr) return nullptr;
    const std::vector<FieldInfo>& fields = table_->fields();
    if (static_cast<unsigned>(position) >= fields.size()) return nullptr;
    return &fields[static_cast<unsigned>(position)];
  }
  // ReadField of field f (null: no such field).
  bool ReadText(const FieldInfo* f, char* buffer, unsigned size);
  Status ReadNumber(const FieldInfo* f, unsigned long* value);
  // The place of field f among the open table's fields.
  size_t FieldIndex(const FieldInfo* f) const;
  // WriteField to the i-th field of the table, a record being added (so
  // that plan_ has the field); `length` is the text's length, or
  // kUnknownLength to find its NUL.
  static constexpr size_t kUnknownLength = SIZE_MAX;
  bool WriteText(size_t i, const char* text, size_t length);
  bool WriteNumber(size_t i, bool negative, uint64_t magnitude);
  // WriteNumber to any field but a whole number's, or of a magnitude
  // beyond 32 bits.
  bool WriteOtherNumber(size_t i, bool negative, uint64_t magnitude);
  // The record ReadField reads: the one being added, else the walk's.
  const char* CurrentRecord();
  // Field i of the record being added holds what was just written to it;
  // when it is the key field and a number field, WrittenNumber keeps the
  // number for the commit's key.
  void Written(size_t i);
  void WrittenNumber(size_t i, bool negative, uint64_t magnitude);
  // Blanks pending_ and takes plan_ from the open table's fields.
  void MakePlan();
  // Blanks the fields of the record being added that nothing was written
  // to (unwritten_), so that it is the blank record with the fields that
  // were written.
  void BlankUnwritten();
  // The walk moves to the first live record from `r` on.
  bool SeekLive(uint32_t r);
  // Replaces the index with one built from the data file, in the held
  // index file; on failure (the system's code: a full disk, say) the table
  // is no longer written.
  Status RebuildIndex();
  // BecomeWriter's work once the files are held: the index and its tag,
  // then the mending. On failure nothing of this object or of the files
  // has changed. `index_existed`: whether an index file was there before
  // the lock took (and made) it.
  Status TakeOver(std::unique_ptr<TableLock>* lock, bool index_existed);
  // TakeOver's reading: the data file afresh through the held file, and
  // what follows its counted rows.
  Status ReadAfresh(TableLock* lock, Found* found) const;
  // TakeOver's judging: the held index, the tag to keep it with and why it
  // must be rebuilt, in the check's words.
  Status JudgeIndex(TableLock* lock, bool index_existed, Found* found) const;
  // TakeOver's mending of the data file, and of what a pack killed part
  // way left beside it; each mend told in repairs_.
  Status Mend(Found* found);
  // Whether rows past the count are rows of `table`: a deletion flag of
  // blank or "*", and number fields that read as numbers.
  static bool RowsReadable(const TableFile& table, uint32_t rows);
  // The writer role for a write that needs it: true when held; else the
  // failure is recorded in last_error_. Inline: every row asks, and once
  // taken the role is held until the table is closed.
  bool Writing() {
    last_error_ = lock_ != nullptr && can_write_ ? Status() : BecomeWriter();
    return last_error_.ok();
  }
  // Removes the rows marked deleted, closing the table: the live rows go to
  // a new data file and their index to a new index file, both beside the
  // table and forced to the device, and each then replaces its original in
  // one rename. A process killed at any moment leaves the old table or the
  // packed one. On failure the old table stays.
  Status Pack();
  // Pack's writing of the new files, held in `packed`.
  Status WritePacked(TableLock* packed);
  // Pack's renaming of `temp` over `path`, given the rename the system
  // refused while the table's own files were open (Windows): those let go
  // of, with `packed`, and the rename tried again once.
  Status ReplaceWithPacked(const std::string& temp, const std::string& path,
                           std::unique_ptr<TableLock>* packed);
  // Whether a record is marked deleted; false when the file cannot be read.
  bool AnyDeleted(bool* any);
  // The tag the writer keeps the index with, found in `layout` (what the
  // index file showed) and what the caller told; *rebuild receives why the
  // index must be rebuilt with it, in the check's words. Success, or 5 for
  // an index a writer does not keep (see CXDataBaseL::OpenTable).
  Status ChooseTag(const IndexLayout& layout, const std::vector<FieldInfo>& fields,
                   TagDefinition* tag, KeyRule* rule, std::vector<std::string>* rebuild) const;
  // The tag for an index whose own tag tells nothing.
  bool FallbackTag(const std::vector<FieldInfo>& fields, TagDefinition* tag, KeyRule* rule) const;
  // Lets go of the files, the lock last, and forgets the walk and the row
  // being added.
  void Discard();

  std::string name_;
  TableDefinition definition_;
  bool pack_on_ = false;
  bool flush_on_ = false;
  TagDefinition layout_tag_;
  bool has_layout_tag_ = false;
  bool repairing_ = false;

  std::unique_ptr<TableLock> lock_;  // while this object is the table's writer
  std::unique_ptr<TableFile> table_;
  std::unique_ptr<IndexFile> index_;  // only while writing
  Status last_error_;
  bool changed_ = false;  // the writer changed a file
  std::vector<std::string> repairs_;
  std::string failed_file_;
  std::string unsound_;
  TagDefinition tag_;
  KeyRule rule_;
  bool can_write_ = false;  // the writer, with its index in step

  std::vector<char> pending_;  // the record AddRecord started, and a byte of room
  bool has_pending_ = false;
  // What writing a row needs of each field of the open table, taken once
  // from its fields, and what pending_ holds there. Emptied whenever the
  // table object changes (Discard, TakeOver): a table of the same number
  // of fields may lay them out otherwise.
  struct FieldPlan {
    uint32_t offset = 0;
    uint8_t width = 0;
    bool numeric = false;       // N or F: written whole, as its text
    bool whole_number = false;  // numeric, without decimals
    // Any other field: how many of its first bytes in pending_ may be
    // other than blanks; the rest are blanks, so that a shorter text than
    // the last pads only up to where the last one ended.
    uint8_t dirty = 0;
  };
  std::vector<FieldPlan> plan_;
  // The record being added is not blanked as a whole when its fields
  // cover it: each field is written or blanked once. A bit per field (the
  // first 64) that is neither yet; 0 when AddRecord blanked the record.
  uint64_t unwritten_ = 0;
  // The key field's value when it was last written as a number, so that
  // the commit keys the record without reading the number back from its
  // text.
  bool has_key_number_ = false;
  double key_number_ = 0;

  RecordCursor cursor_;
  uint32_t current_ = 0;
  const char* current_record_ = nullptr;  // in cursor_, once looked up
  bool has_current_ = false;
  size_t next_field_ = 0;
  // For each field of the open table, a spelling known to name it: its
  // own upper-case name or the caller's last spelling of it.
  std::vector<std::array<char, 12>> spellings_;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_STATE_H_
