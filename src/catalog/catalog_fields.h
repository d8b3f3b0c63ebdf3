// The fields a catalog reads and writes in each of its tables, in the order
// a row is read and written: the positions FieldPositions finds for these
// names serve both ways.

#ifndef ORVANEL_CATALOG_CATALOG_FIELDS_H_
#define ORVANEL_CATALOG_CATALOG_FIELDS_H_

#include <cstddef>

namespace orvanel {

template <size_t N>
using FieldNames = const char* const[N];

// Functions rather than arrays: the names are the record classes'
// constants, defined in other files, which an array of another file could
// read before they are set.
const FieldNames<5>& ServiceFieldNames();
const FieldNames<5>& CategoryFieldNames();
const FieldNames<2>& BroadcasterFieldNames();
const FieldNames<3>& DataPathFieldNames();

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_FIELDS_H_
