// Reads a table's records in record order through a block buffer, so that
// a walk costs one system call per block (64 KiB) rather than one per
// record or per field.

#ifndef ORVANEL_XBASE_DBF_RECORD_CURSOR_H_
#define ORVANEL_XBASE_DBF_RECORD_CURSOR_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanel {

class TableFile;

class RecordCursor {
 public:
  static constexpr size_t kBlockBytes = 64 * 1024;

  // The bytes of 0-based record `r` of `table`, valid until the next call
  // or Invalidate; null when r is past the end or cannot be read.
  const char* At(const TableFile& table, uint32_t r);

  // Whether record `r` is in the buffered block, so that At costs no read.
  bool Holds(uint32_t r) const { return count_ != 0 && r >= first_ && r - first_ < count_; }

  // Forgets the buffered block: records in it have changed.
  void Invalidate() { count_ = 0; }

 private:
  std::vector<char> block_;
  uint32_t first_ = 0;  // first record in block_
  uint32_t count_ = 0;  // records in block_
  size_t length_ = 0;   // record length of the table last read
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_DBF_RECORD_CURSOR_H_
