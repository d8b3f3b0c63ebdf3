/*
 * Fills the position cache that Find serves from.
 */
#include "catalog/field_positions.h"

#include "xbase/table_store.h"

namespace orvanel {

void FieldPositions::Look(CXDataBase* table, const TableLayout& layout) {
  for (size_t i = 0; i < layout.field_count; ++i) {
    positions_[i] = table->FieldPosition(layout.fields[i].name);
  }
  // Set even when fields are missing, so a -1 is kept too.
  known_ = true;
}

}  // namespace orvanel
