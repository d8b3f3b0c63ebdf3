// One table's live rows as the catalog reads them, each with its record
// number in the data file, read through the table store's reader: what
// `check` needs to name a record, which a walk through the catalog's
// public interface cannot tell.

#ifndef ORVANEL_TOOLS_ORVANEL_TABLE_ROWS_H_
#define ORVANEL_TOOLS_ORVANEL_TABLE_ROWS_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xbase/dbf/table_file.h"

namespace orvanel_cli {

// A row, valid during the visit. Fields are found by name, without regard
// to case.
class RowView {
 public:
  RowView(const orvanel::TableFile& table, const char* bytes) : table_(table), bytes_(bytes) {}

  // The field's text without trailing blanks, as the catalog reads it;
  // "" for a field the table does not have.
  std::string Text(const char* field) const;
  // The field's number as the catalog reads it (blank and "*" fill are 0;
  // the fraction dropped; a negative number as its 32-bit two's
  // complement). false when it holds no number or one beyond 32 bits,
  // which stops the catalog's walk, or when the table has no such field.
  bool Number(const char* field, uint32_t* value) const;

 private:
  const orvanel::FieldInfo* Find(const char* field) const;
  const orvanel::TableFile& table_;
  const char* bytes_;
};

// Opens the data file `data_path` as a reader and hands each row not
// marked deleted to `visit` in record order with its 1-based record
// number. 0, or the system error code of an open or read that failed
// (kErrorInvalidData for an unsound file).
unsigned long ReadLiveRows(const std::string& data_path,
                           const std::function<void(uint32_t, const RowView&)>& visit);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_TABLE_ROWS_H_
