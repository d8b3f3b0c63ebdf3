// How a record's fields reach a row of its table and come back. Each
// record type has one accessor per field of its table's layout; a row is
// written and read by taking them in the layout's row order, so that the
// order lives in the layout alone.
//
// Writing stops at the first field the store does not take (a number too
// wide for its field is refused, so such a record fails instead of being
// stored wrong) and returns that result; the fields before it stay
// written. Reading gives every field to the record as soon as it is read;
// the first field that cannot be read ends it with that result, leaving
// the record's later fields as they were. The setters' refusals do not
// stop it.

#ifndef ORVANEL_CATALOG_CATALOG_ROWS_H_
#define ORVANEL_CATALOG_CATALOG_ROWS_H_

#include <string>

#include "catalog/catalog_layout.h"
#include "catalog/catalog_state.h"

class CXBroadcaster;
class CXCatalogCategory;
class CXCatalogSvc;
class CXDataPath;

namespace orvanel {

// A new row of the record's table: AddRecord, then the fields, then the
// commit, each step only after the one before succeeded; a failed step
// leaves the earlier ones' effects in place. 1 when all three did, else 0.
template <typename Record>
unsigned long AddRow(CatalogState* state, Record* record);

// GetFirst (`first`) and GetNext: the record's table moved to its first or
// next row, which is then read into `record`: 1, 0 when there is no such
// row (a null record leaves the table where it is), or the first field's
// result that was not 1.
template <typename Record>
unsigned long WalkRow(CatalogState* state, Record* record, bool first);

typedef unsigned long (CXCatalogCategory::*CategoryTextGetter)(char*, unsigned short) const;

// Fetches a category text whole: first into `size` bytes, and when it does
// not fit, again into the largest buffer the getter takes. false only for a
// text too long for any buffer the getter accepts.
bool FetchWhole(const CXCatalogCategory& record, CategoryTextGetter getter, unsigned short size,
                std::string* text);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_ROWS_H_
