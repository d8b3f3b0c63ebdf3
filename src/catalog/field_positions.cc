#include "catalog/field_positions.h"

#include "xbase/table_store.h"

namespace orvanel {

void FieldPositions::Look(CXDataBase* table, const char* const* names, size_t count) {
  for (size_t i = 0; i < count; ++i) positions_[i] = table->FieldPosition(names[i]);
  known_ = true;
}

}  // namespace orvanel
