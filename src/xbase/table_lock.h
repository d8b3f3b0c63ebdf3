// The signals by which a table's one writer has the table to itself, in
// the form FoxPro-compatible engines understand them, and the question
// whether a table is being written right now.
//
// A writer holds, from its first write until it closes the table, both
// files open with every signal of exclusive use taken: `flock` on both,
// the exclusive-open range (bytes 0 to 999 999 999) of the data file, the
// append byte 0x7FFFFFFE of the data file and the index byte 0x7FFFFFFE of
// the index (on Windows: write sharing denied to every other opener, and
// the two bytes). An engine that has the table open holds one of them for
// as long as it has it, so it keeps our writer out; one that opens it
// while we write is refused at once instead of waiting on us. Readers take
// nothing.

#ifndef ORVANEL_XBASE_TABLE_LOCK_H_
#define ORVANEL_XBASE_TABLE_LOCK_H_

#include <memory>
#include <string>

#include "platform/file.h"
#include "platform/status.h"

namespace orvanel {

class TableLock {
 public:
  // Takes the data file at `data_path` and then the index at `index_path`
  // (the table first, as engines do), each opened for reading and writing
  // and never truncated, never through a link at its name (1920,
  // kNotPlainFile, for a link, pipe or device there): the data file as
  // `making` says (made when missing only with kOpenOrMake), the index made
  // whenever it is missing (a writer rebuilds it), and both made new with
  // kMakeNew.
  // Retries for the seam's bounded wait while another process holds a
  // signal; fails at once when another object of this process holds one.
  // Success; 32 (kSharingViolation) when the table is in use; another
  // system error code (2 for a missing data file). *failed, when given,
  // receives the path of the file that could not be taken.
  static Status Take(const std::string& data_path, const std::string& index_path,
                     File::Making making, std::unique_ptr<TableLock>* out,
                     std::string* failed = nullptr);

  ~TableLock() = default;  // lets go of everything, the index first
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  // The held files, for all reading and writing while the lock lasts: on
  // Windows no other handle of them may write.
  File* data() const { return data_.get(); }
  File* index() const { return index_.get(); }

 private:
  TableLock(std::unique_ptr<File> data, std::unique_ptr<File> index)
      : data_(std::move(data)), index_(std::move(index)) {}
  // In the order of taking: destroyed in reverse, the index first.
  std::unique_ptr<File> data_;
  std::unique_ptr<File> index_;
};

// Whether another writer holds table `name` (a path without extension)
// right now, asked without taking anything and without waiting: whether
// any lock conflicts with our writer's ranges of either file (on Windows:
// whether either file refuses an open for writing). A writer of this
// process counts as another writer. Success and *in_use; a missing file
// is not in use; else a system error code.
Status TableInUse(const char* name, bool* in_use);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_LOCK_H_
