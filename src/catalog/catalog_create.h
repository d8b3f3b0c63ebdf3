// What this thread's last CreateCatalog failed on, for a tool to say why
// beyond its result.

#ifndef ORVANEL_CATALOG_CATALOG_CREATE_H_
#define ORVANEL_CATALOG_CATALOG_CREATE_H_

#include <cstddef>

namespace orvanel {

// The system code that stopped this thread's last CreateCatalog, with the
// table it could not create (its place in the layout) in *table; 0, and
// *table left, when it did not fail or failed with no code.
unsigned long LastCreateCode(size_t* table);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_CREATE_H_
