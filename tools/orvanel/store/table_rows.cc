/*
 * Looks a field up by name once, then reads it from any number of rows through the maintenance
 * library's own trimming and number parsing. A name the table lacks leaves info_ null, which every
 * reader allows for.
 */
#include "store/table_rows.h"

#include <algorithm>
#include <cstring>

namespace orvanel_cli {

RowField::RowField(const orvanel_maintenance::TableField* fields, size_t count, const char* name) {
  const int index = orvanel_maintenance::FindTableField(fields, count, name);
  if (index >= 0) info_ = &fields[static_cast<size_t>(index)];
}

std::string RowField::Text(const char* row) const {
  if (info_ == nullptr) return "";
  size_t begin = 0;
  size_t length = 0;
  orvanel_maintenance::TrimTableField(row, info_, &begin, &length);
  return std::string(row + info_->offset + begin, length);
}

size_t RowField::CopyText(const char* row, char* out, size_t size) const {
  size_t begin = 0;
  size_t length = 0;
  if (info_ != nullptr) {
    orvanel_maintenance::TrimTableField(row, info_, &begin, &length);
  }
  // Returns before size - 1 could wrap, with nothing written to out.
  if (size == 0) return length;
  // "ABCDE" with size 4 copies "ABC" and returns 5, so a result of size or more means the text was
  // cut.
  const size_t copied = std::min(length, size - 1);
  if (copied != 0) std::memcpy(out, row + info_->offset + begin, copied);
  out[copied] = '\0';
  return length;
}

bool RowField::Number(const char* row, uint32_t* value) const {
  return info_ != nullptr && orvanel_maintenance::ReadTableNumber(row, info_, value) != 0;
}

}  // namespace orvanel_cli
