// The layout of a catalog's four tables, the one description every part
// of the catalog and `orvanel check` work from: each table's name prefix,
// its fields in file order, the order a row's fields are written and read
// in, and its one tag; and beside it the order in which each operation
// goes through the tables. Callers can observe those orders (the first
// table that fails ends create and open, and the tables before it stay),
// so they are kept here, once, rather than in each operation.

#ifndef ORVANEL_CATALOG_CATALOG_LAYOUT_H_
#define ORVANEL_CATALOG_CATALOG_LAYOUT_H_

#include <cstddef>

#include "orvanel/maintenance.h"

namespace orvanel {

// A field and a table of the layout: the maintenance tier's plain structs
// (orvanel/maintenance.h), which hand the layout to the tools as it is.
using FieldLayout = orvanel_maintenance::FieldLayout;
// `row_order`: places in `fields`, in the order Add writes a row's fields
// and GetFirst and GetNext read them: the file order, but for the service
// table, whose address is written before its data channel.
using TableLayout = orvanel_maintenance::TableLayout;

// The most fields a catalog table has.
const size_t kMaxCatalogFields = 5;

// Each table's row order (TableLayout::row_order), here so that the code
// that writes and reads rows can follow it at compile time.
constexpr unsigned char kCategoryRowOrder[] = {0, 1, 2, 3, 4};
constexpr unsigned char kServiceRowOrder[] = {0, 2, 1, 3, 4};
constexpr unsigned char kBroadcasterRowOrder[] = {0, 1};
constexpr unsigned char kDataPathRowOrder[] = {0, 1, 2};

// Every table's tag is keyed on its identifier and leaves deleted rows out.
extern const char kCatalogTagKey[];     // "ID"
extern const char kCatalogTagFilter[];  // ".NOT. DELETED()"

// The tables by their place in the layout.
enum CatalogTable : size_t { kCategoryTable, kServiceTable, kBroadcasterTable, kDataPathTable };
const size_t kCatalogTableCount = 4;
const TableLayout& CatalogTableLayout(size_t which);

// CreateCatalog, OpenCatalog and CloseCatalog: category, service,
// broadcaster, data path.
extern const CatalogTable kCreateOrder[kCatalogTableCount];
// DestroyCatalog: broadcaster, data path, category, service.
extern const CatalogTable kDestroyOrder[kCatalogTableCount];
// The catalog's last holder lets go of the tables in this order: service,
// category, broadcaster, data path.
extern const CatalogTable kReleaseOrder[kCatalogTableCount];

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_LAYOUT_H_
