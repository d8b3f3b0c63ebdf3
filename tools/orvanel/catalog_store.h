// The bridge between the command's plain catalog and the library's tables,
// through the public interface only.

#ifndef ORVANEL_TOOLS_ORVANEL_CATALOG_STORE_H_
#define ORVANEL_TOOLS_ORVANEL_CATALOG_STORE_H_

#include <filesystem>

#include "catalog_model.h"

namespace orvanel_cli {

// Creates the catalog's four tables in `dir` and adds every record, then
// closes them; `dir` is also the database path, so svclut.txt lands there
// (written empty when no category places a service, so that the catalog
// can always be packaged). The library creates its tables in the current
// directory: it is `dir` during the call and restored afterwards. A table
// that cannot be created or a record that cannot be added is a Failure
// (exit 1) naming it; what was written stays, for the caller to remove.
void BuildCatalog(const Catalog& catalog, const std::filesystem::path& dir);

// Opens the catalog found in `dir` and reads its four tables, decoding
// every service's protocol address. No catalog there, a table that does
// not open or a row that cannot be read is a Failure (exit 1).
Catalog LoadCatalog(const std::filesystem::path& dir);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_CATALOG_STORE_H_
