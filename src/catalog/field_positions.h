// FieldPositions keeps where the fields of the catalog's layout lie in one
// of its tables. They are found by name at the first row read or written
// after the table was opened or created, so that every later row goes to
// its fields by position instead of searching the table's fields by name
// each time.

#ifndef ORVANEL_CATALOG_FIELD_POSITIONS_H_
#define ORVANEL_CATALOG_FIELD_POSITIONS_H_

#include "catalog/catalog_layout.h"

class CXDataBase;

namespace orvanel {

class FieldPositions {
 public:
  // To be called whenever the table is opened or created anew: a table of
  // the same name may have its fields elsewhere.
  void Forget() { known_ = false; }

  // The positions in `table` of the fields of table `which`'s layout, by
  // their place in the layout, -1 for a field the table does not have;
  // found once, then kept until Forget.
  const int* Find(CXDataBase* table, CatalogTable which) {
    if (!known_) Look(table, CatalogTableLayout(which));
    return positions_;
  }

 private:
  void Look(CXDataBase* table, const TableLayout& layout);

  bool known_ = false;
  int positions_[kMaxCatalogFields] = {};
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_FIELD_POSITIONS_H_
