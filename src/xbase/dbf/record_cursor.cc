/*
 * Serves records from one buffered run, refilled starting at the requested record whenever that
 * falls outside it.
 */
#include "xbase/dbf/record_cursor.h"

#include <algorithm>

#include "xbase/dbf/table_file.h"

namespace orvanel {

const char* RecordCursor::At(const TableFile& table, uint32_t r) {
  size_t length = table.record_length();
  if (length != length_) {
    length_ = length;
    count_ = 0;
  }
  if (count_ == 0 || r < first_ || r - first_ >= count_) {
    // Stays 0 if the read below fails, since block_ may by then be partly overwritten.
    count_ = 0;
    if (r >= table.record_count()) return nullptr;
    // With 200-byte records, 65536 / 200 gives 327 per block.
    uint32_t per_block = static_cast<uint32_t>(std::max<size_t>(1, kBlockBytes / length));
    uint32_t n = std::min<uint32_t>(per_block, table.record_count() - r);
    block_.resize(static_cast<size_t>(per_block) * length);
    if (!table.ReadRecords(r, n, block_.data()).ok()) return nullptr;
    first_ = r;
    count_ = n;
  }
  return block_.data() + static_cast<size_t>(r - first_) * length;
}

}  // namespace orvanel
