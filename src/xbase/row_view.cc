/*
 * Reads a field's text, reporting 1 or 0.
 */
#include "xbase/row_view.h"

namespace orvanel {

unsigned long RowView::ReadFieldAt(int position, char* buffer, unsigned short size) const {
  // At size 0, ReadFieldText's size - 1 would wrap.
  if (buffer == nullptr || size == 0) return 0;
  return ReadResult(ReadFieldText(record_, FieldAt(position), buffer, size));
}

}  // namespace orvanel
