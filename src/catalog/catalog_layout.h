// The layout of a catalog's four tables: each table's name prefix, its
// fields in file order and its one tag. CreateCatalog creates the tables
// from it, and `orvanel check` holds a catalog's tables against it.

#ifndef ORVANEL_CATALOG_CATALOG_LAYOUT_H_
#define ORVANEL_CATALOG_CATALOG_LAYOUT_H_

#include <cstddef>

namespace orvanel {

struct FieldLayout {
  const char* name;  // as the records name it; the files hold it upper case
  const char* type;  // "N" (no decimals) or "C"
  unsigned short width;
};

struct TableLayout {
  const char* prefix;  // the file name before the server identifier text
  const FieldLayout* fields;
  size_t field_count;
  const char* tag;  // the tag's name as given; the index keeps 10 characters
};

// Every table's tag is keyed on its identifier and leaves deleted rows out.
extern const char kCatalogTagKey[];     // "ID"
extern const char kCatalogTagFilter[];  // ".NOT. DELETED()"

// The category, service, broadcaster and data path tables, in the order
// CreateCatalog creates them.
const size_t kCatalogTableCount = 4;
const TableLayout& CatalogTableLayout(size_t which);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_LAYOUT_H_
