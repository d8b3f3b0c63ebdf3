/*
 * Finds a field once, then reads it from raw rows by its offset and width. RowField points into
 * the table's field list, so that list must outlive it unchanged. Number has a quick path for
 * plain digits and leaves other forms to the general parser.
 */
#include "table_rows.h"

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
  // A missing field has length 0, so info_ is not dereferenced here.
  if (copied != 0) std::memcpy(out, row + info_->offset + begin, copied);
  out[copied] = '\0';
  return length;
}

bool RowField::Number(const char* row, uint32_t* value) const {
  if (info_ == nullptr) return false;
  const char* text = row + info_->offset;
  // The usual field: blanks, then digits to its end. Up to 19 digits fit
  // 64 bits, so this reads what the parser below would.
  const size_t width = info_->width;
  size_t i = 0;
  while (i < width && text[i] == ' ') ++i;
  // An all-blank field has i equal to width and goes to the general parser.
  if (i < width && width - i <= 19) {
    uint64_t digits = 0;
    size_t k = i;
    // The unsigned cast turns characters below '0' into large values, so one comparison rejects
    // both sides. A sign or a point stops the loop short of width.
    while (k < width && static_cast<unsigned>(text[k] - '0') < 10u) {
      digits = digits * 10 + static_cast<unsigned>(text[k] - '0');
      ++k;
    }
    if (k == width) {
      // 4294967295 is accepted and 4294967296 refused, with *value left unwritten.
      if (digits > UINT32_MAX) return false;
      *value = static_cast<uint32_t>(digits);
      return true;
    }
  }
  bool negative = false;
  uint64_t magnitude = 0;
  if (!orvanel::ParseWholeNumber(text, info_->width, &negative, &magnitude)) {
    // "*" fill, which is no number to the parser.
    if (!orvanel::IsOverflowFill(text, info_->width)) return false;
    *value = 0;
    return true;
  }
  if (!negative) {
    if (magnitude > UINT32_MAX) return false;
    *value = static_cast<uint32_t>(magnitude);
  } else {
    // The limit is 2147483648, the magnitude of the lowest 32-bit signed number. Below, -1 becomes
    // 4294967295 by unsigned wraparound.
    if (magnitude > uint64_t{UINT32_MAX} / 2 + 1) return false;
    *value = 0u - static_cast<uint32_t>(magnitude);
  }
  return true;
}

}  // namespace orvanel_cli
