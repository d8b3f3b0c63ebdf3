// The bridge between the command's plain catalog and the library's tables:
// the records go in and come out through the public classes, field by
// field as each kind's table says (model/record_fields.h); the tables are
// named by the catalog's layout and held to the table store's own checks,
// through the tools' tier (orvanel/maintenance.h).

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_STORE_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_STORE_H_

#include <filesystem>

#include "model/catalog_model.h"

namespace orvanel_cli {

// Creates the catalog's four tables in `dir` and adds every record, then
// closes them; `dir` is also the database path, so svclut.txt lands there
// (written empty when no category places a service, so that the catalog
// can always be packaged). Texts go into the tables in code page 1252:
// `catalog` must hold only texts that ReadCatalogJson accepted. The
// library creates its tables in the current directory: it is `dir` during
// the call and restored afterwards. A table that cannot be created or a
// record that cannot be added is a Failure (exit 1) naming it; what was
// written stays, for the caller to remove.
void BuildCatalog(const Catalog& catalog, const std::filesystem::path& dir);
// The same in the current directory, which the caller entered through a
// handle it holds (so a directory swapped in at its path is never
// written); `shown_as` names it in messages. svclut.txt is made new there,
// never through a link.
void BuildCatalogHere(const Catalog& catalog, const std::filesystem::path& shown_as);

// How the bytes of the tables' texts are read: as code page 1252, what
// the tables say they hold; or, for a catalog made before the command
// converted its texts, as the UTF-8 it then stored (a text that is not
// well-formed UTF-8 is still read as 1252).
enum class TableTexts { kCp1252, kUtf8Bytes };

// Opens the catalog of `server` in `dir` where it is, whichever catalog
// the library would find first there, and reads its four tables, decoding
// every service's protocol address; the texts come out as UTF-8. Nothing
// is written, created or locked. No catalog there, a table that does not
// open or a row that cannot be read is a Failure (exit 1).
Catalog LoadCatalog(const std::filesystem::path& dir, uint16_t server,
                    TableTexts texts = TableTexts::kCp1252);
// The same for the one catalog the library finds first in `dir`.
Catalog LoadCatalog(const std::filesystem::path& dir);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_STORE_H_
