// Creating the catalog's tables: one table of the layout, made as
// CreateCatalog makes each of its four, and what this thread's last
// CreateCatalog failed on, for a tool to say why beyond its result.

#ifndef ORVANEL_CATALOG_CATALOG_CREATE_H_
#define ORVANEL_CATALOG_CATALOG_CREATE_H_

#include <cstddef>

#include "catalog/catalog_layout.h"
#include "xbase/table_store.h"

namespace orvanel {

// Defines `table` as `layout` under `name` (a path without extension) and
// creates it, empty and left open: CreateTable's result, through which the
// other steps' failures show; the table's GetLastSystemError says why a 0.
unsigned long CreateLayoutTable(CXDataBaseL* table, const TableLayout& layout, const char* name);

// The system code that stopped this thread's last CreateCatalog, with the
// table it could not create (its place in the layout) in *table; 0, and
// *table left, when it did not fail or failed with no code.
unsigned long LastCreateCode(size_t* table);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_CREATE_H_
