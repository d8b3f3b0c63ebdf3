// Keeping a table's index in step with its data file: the entries the tag
// should hold, checked against what the index holds, and the index built
// afresh from the data file when the two disagree.

#ifndef ORVANEL_XBASE_TABLE_INDEX_H_
#define ORVANEL_XBASE_TABLE_INDEX_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"
#include "xbase/cdx/index_file.h"
#include "xbase/table_key.h"

namespace orvanel {

class TableFile;

// A disagreement told in words of its own, which the check and repair
// both use: "an entry for record 6, past the header's count (an unfinished commit)":
// the key of a commit cut short after its key went in and before the
// count did; a reader, which trusts the count, never meets the row.
std::string UnfinishedCommitEntryWords(uint32_t record);

// The entries the tag should hold for every record of `table`, in record
// order. Success or the error of reading the data file.
Status CollectEntries(const TableFile& table, const KeyRule& rule, std::vector<IndexEntry>* out);

// Whether `index` holds exactly the entries of `table`: every record that
// passes the filter once, with its key, in key order, and nothing else.
// When it does not and `why` is given, *why receives the first
// disagreement found. Reads each file once (IndexComparison).
bool IndexAgrees(const IndexFile& index, const TableFile& table, const KeyRule& rule,
                 std::string* why = nullptr);

// The comparison behind IndexAgrees, for a caller that reads the data
// file's records anyway and would rather not read them twice. The index is
// walked once, in key order, when the comparison is made; the caller then
// hands in every record of the data file, in record order, and asks.
//
// Memory: four bytes a row for its entry's place in key order, and the
// entries' keys; both bounded by what the two files hold.
class IndexComparison {
 public:
  IndexComparison(const IndexFile& index, const TableFile& table, const KeyRule& rule);

  IndexComparison(const IndexComparison&) = delete;
  IndexComparison& operator=(const IndexComparison&) = delete;

  // 0-based record `r` (record_length bytes, deletion flag first). Every
  // record once, in record order.
  void Record(uint32_t r, const char* record);

  // Whether the index holds exactly the entries of the records handed in,
  // which must be all of the data file's (else it disagrees: "the data
  // file cannot be read"). *why, when given, receives the disagreement that
  // comes first in the index's key order, as IndexAgrees tells it.
  bool Agrees(std::string* why = nullptr) const;
  // Whether the one disagreement is an entry for the record just past the
  // ones handed in (UnfinishedCommitEntryWords): what a commit cut short
  // after its key leaves, when its row is there past the count.
  bool OnlyUnfinishedCommit() const;
  // Entries for records past the ones handed in, up to `last`, are a
  // writer's later commits: the data file grew to `last` records while
  // the index was read.
  void AllowLater(uint32_t last) { later_ = last; }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  const TableFile& table_;
  const KeyRule rule_;
  const uint32_t rows_;
  // Per row: 1 + the place in key order of its entry, 0 for none.
  std::vector<uint32_t> place_;
  // The entries' keys, in key order, each key_size_ bytes.
  std::string keys_;
  size_t key_size_;
  uint32_t entries_ = 0;        // entries walked before the walk ended
  std::string walk_why_;        // why the walk ended early; "" when it did not
  uint32_t handed_ = 0;         // records handed in
  uint32_t included_ = 0;       // of those, the ones the tag holds
  uint32_t first_bad_ = kNone;  // place + 1 of the first entry that is not its row's
  bool past_entry_ = false;     // an entry for the record after the last
  uint32_t first_beyond_ = 0;   // the first entry for a record past that one, 0 for none
  uint32_t last_beyond_ = 0;    // the greatest of them
  uint32_t later_ = 0;          // records up to which entries are later commits
  std::string bad_why_;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_INDEX_H_
