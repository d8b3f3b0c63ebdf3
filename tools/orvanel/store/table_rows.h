// Reading fields of a table's rows as the catalog reads them, each field
// found by name once per table rather than once per row: what `check`
// needs to read every row of a catalog in about the time the catalog
// itself takes.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_TABLE_ROWS_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_TABLE_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvanel/maintenance.h"

namespace orvanel_cli {

// One field of a table, found by name without regard to case, read from
// any of the table's rows (record_length bytes, deletion flag first).
class RowField {
 public:
  // A field of `fields` (the table's, count of them; they must outlive
  // this) the table may lack; it then reads as "" and as no number.
  RowField(const orvanel_maintenance::TableField* fields, size_t count, const char* name);

  bool found() const { return info_ != nullptr; }

  // The field's text without trailing blanks, as the catalog reads it.
  std::string Text(const char* row) const;
  // The same into out[0, size), NUL-terminated, cut to size - 1 bytes;
  // returns the length of the whole text.
  size_t CopyText(const char* row, char* out, size_t size) const;
  // The field's number as the catalog reads it (blank and "*" fill are 0;
  // the fraction dropped; a negative number as its 32-bit two's
  // complement). false when it holds no number or one beyond 32 bits,
  // which stops the catalog's walk, or when the table has no such field.
  bool Number(const char* row, uint32_t* value) const;

 private:
  const orvanel_maintenance::TableField* info_ = nullptr;
};

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_TABLE_ROWS_H_
