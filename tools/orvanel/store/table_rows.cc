#include "store/table_rows.h"

#include <algorithm>
#include <cstring>

#include "xbase/dbf/field_value.h"
#include "xbase/table_key.h"

namespace orvanel_cli {

RowField::RowField(const orvanel::TableFile& table, const char* name) {
  const int index = orvanel::FindFieldIndex(table.fields(), name);
  if (index >= 0) info_ = &table.fields()[static_cast<size_t>(index)];
}

std::string RowField::Text(const char* row) const {
  if (info_ == nullptr) return "";
  size_t begin = 0;
  size_t length = 0;
  orvanel::TrimField(row + info_->offset, info_->width, false, &begin, &length);
  return std::string(row + info_->offset + begin, length);
}

size_t RowField::CopyText(const char* row, char* out, size_t size) const {
  size_t begin = 0;
  size_t length = 0;
  if (info_ != nullptr) {
    orvanel::TrimField(row + info_->offset, info_->width, false, &begin, &length);
  }
  if (size == 0) return length;
  const size_t copied = std::min(length, size - 1);
  if (copied != 0) std::memcpy(out, row + info_->offset + begin, copied);
  out[copied] = '\0';
  return length;
}

bool RowField::Number(const char* row, uint32_t* value) const {
  if (info_ == nullptr) return false;
  bool negative = false;
  uint32_t magnitude = 0;
  if (!orvanel::ReadWholeNumber32(row + info_->offset, info_->width, &negative, &magnitude)) {
    return false;
  }
  *value = orvanel::WholeNumberValue<uint32_t>(negative, magnitude);
  return true;
}

}  // namespace orvanel_cli
