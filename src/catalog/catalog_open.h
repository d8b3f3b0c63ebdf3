// Opening the catalog of a named server in place: for the callers inside
// the library (the C interface, the tools' tier) that are told which of
// the catalogs of a directory to open, where the class's OpenCatalog takes
// the first it finds. It opens that server's four tables where they are,
// for reading, as OpenCatalog opens those of the catalog it finds.

#ifndef ORVANEL_CATALOG_CATALOG_OPEN_H_
#define ORVANEL_CATALOG_CATALOG_OPEN_H_

#include "orvanel/CXCatalog.h"

namespace orvanel {

struct CatalogAccess {
  // Sets both forms of `catalog`'s server identifier to `server` and opens
  // the four tables of that server in the catalog path, in the order
  // CreateCatalog makes them, recording each name for DestroyCatalog: 1
  // when all are open, else the result of the first that did not open (the
  // tables after it are not tried). Nothing is written, created or locked.
  static unsigned long OpenServer(CXCatalog* catalog, unsigned short server);
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_OPEN_H_
