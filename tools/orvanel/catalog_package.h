// Packaging a catalog for broadcast through the library, with the checks
// and directories that make its failures plain to an operator.

#ifndef ORVANEL_TOOLS_ORVANEL_CATALOG_PACKAGE_H_
#define ORVANEL_TOOLS_ORVANEL_CATALOG_PACKAGE_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvanel_cli {

struct Package {
  std::filesystem::path program;      // root/Catalog/CTLG<sid>.exe
  std::filesystem::path lookup;       // root/Catalog/svclut.txt
  std::filesystem::path second_copy;  // catalog/CTLG<sid>.exe
};

// "CTLG0012.exe" for server 0x12.
std::string PackageName(uint16_t server);

// Packages the tables of server `server` in `db` (the catalog root is its
// parent, which must hold bin/pkzip.exe and bin/zip2exe.exe), using `work`
// as scratch; the root's "Catalog" and `catalog` are made when missing.
// All paths absolute. The current directory is kept. A missing tool or
// directory, or a failed packaging, is a Failure (exit 1) with its message.
Package PackageCatalog(uint16_t server, const std::filesystem::path& db,
                       const std::filesystem::path& catalog, const std::filesystem::path& work);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_CATALOG_PACKAGE_H_
