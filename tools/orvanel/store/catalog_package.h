// Packaging a catalog for broadcast through the library, with the checks
// and directories that make its failures plain to an operator.

#ifndef ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_PACKAGE_H_
#define ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_PACKAGE_H_

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvanel_cli {

struct Package {
  std::filesystem::path program;      // root/Catalog/CTLG<sid>.exe
  std::filesystem::path lookup;       // root/Catalog/svclut.txt
  std::filesystem::path second_copy;  // catalog/CTLG<sid>.exe
  std::filesystem::path tools_from;   // where root/bin's tools were copied from; "" for none
};

// Where the packaging tools this command ships with are: beside the
// orvanel program when it runs from its build tree, else the tools' own
// install directory.
std::filesystem::path ShippedToolsDir();
// Copies pkzip.exe and zip2exe.exe from ShippedToolsDir() into `bin`, which
// exists; returns where they came from. A Failure (exit 1) when one cannot
// be copied.
std::filesystem::path CopyShippedTools(const std::filesystem::path& bin);

// Refuses (a Failure, exit 1) a working directory given that exists and
// holds anything, naming what it holds: packaging empties it.
void RequireEmptyWorkingDir(const std::filesystem::path& work);

// The names of the scratch directories that packaging makes in the
// system's temporary directory begin so.
inline constexpr char kPackageScratchPrefix[] = "orvanel-package-";

// "CTLG0012.exe" for server 0x12.
std::string PackageName(uint16_t server);

// Packages the tables of server `server` in `db` (the catalog root is its
// parent), using `work` as scratch; the root's "Catalog" and `catalog` are
// made when missing, and a root without "bin" gets one holding the shipped
// tools. All paths absolute. The current directory is kept. A missing
// svclut.txt, tool or directory, or a failed packaging, is a Failure
// (exit 1) with its message, the reason in words.
Package PackageCatalog(uint16_t server, const std::filesystem::path& db,
                       const std::filesystem::path& catalog, const std::filesystem::path& work);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_STORE_CATALOG_PACKAGE_H_
