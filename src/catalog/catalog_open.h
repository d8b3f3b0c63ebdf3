// Which catalogs a directory holds and opening the catalog of a named
// server in place: for the callers inside the library (the C interface,
// the tools' tier) that are told which of the catalogs of a directory to
// open, where the class's OpenCatalog takes the first it finds. The
// servers are read from the names as OpenCatalog reads the name it finds,
// and a server's four tables are opened where they are, for reading, as
// OpenCatalog opens those of the catalog it finds.

#ifndef ORVANEL_CATALOG_CATALOG_OPEN_H_
#define ORVANEL_CATALOG_CATALOG_OPEN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"

namespace orvanel {

// The server a category table's file name gives: the table's prefix as
// written at its start, then the hexadecimal number of up to four
// characters. False when the name gives none.
bool CatalogServerOfName(const std::string& name, uint16_t* server);

// The servers the category table files among `names` give, in the order
// of those names, each once: the first is the catalog OpenCatalog opens.
std::vector<uint16_t> CatalogServersOfNames(std::vector<std::string> names);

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
