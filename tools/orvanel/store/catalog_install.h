// Putting a new catalog in place so that a failure never leaves half a
// catalog behind and never destroys the one that was there: the catalog is
// built in a scratch directory inside its destination (named
// ".orvanel-new-...", which no reader takes for a catalog) and moved in,
// whole or not at all, only when every record was added.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_INSTALL_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_INSTALL_H_

#include <filesystem>
#include <string>
#include <vector>

#include "model/catalog_model.h"

namespace orvanel_cli {

// The names of the files in `dir` that belong to a catalog: table files
// (CAT_, SVC_, BRDC or DPAT, then .dbf or .cdx, in any case) and the
// service lookup file svclut.txt. Sorted.
std::vector<std::string> CatalogFiles(const std::filesystem::path& dir);

// Builds `catalog` and moves it into `db` (made when missing; its parent
// must exist). Other files in `db` are left alone, other servers' tables
// included. A catalog already in `db`, of any server, is replaced only when
// `replace` is set, and then only this server's tables and svclut.txt (the
// command has told what that does to another server's catalog beside it);
// otherwise, and on any failure, `db` is left as it was (Failure, exit 1).
// A table of this server that another program holds refuses the whole.
void InstallCatalog(const Catalog& catalog, const std::filesystem::path& db, bool replace);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_INSTALL_H_
