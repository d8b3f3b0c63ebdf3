// The path toolkit of packaging: where a catalog's root is, paths made
// absolute before the current directory changes, fresh copies forced to the
// device beside their targets, and how two directories stand to each other
// by text (comparable paths, Env::ComparablePath) and by identity. Results
// that are codes are Windows system error codes on every platform (0 =
// success).

#ifndef ORVANEL_CATALOG_PACKAGE_PATHS_H_
#define ORVANEL_CATALOG_PACKAGE_PATHS_H_

#include <string>
#include <vector>

namespace orvanel {

// The database path up to, not including, its last "\" or "/". A path
// without either has none: false.
bool CatalogRoot(const std::string& db_path, std::string* root);

// The current directory changes during packaging, so relative paths are
// fixed against the directory current at the call. An empty path stays
// empty, as the caller gave it; one that cannot be made absolute stays as
// it is.
std::string Absolute(const std::string& path);

// Forces a copy to the device, so that a rename of it survives a power
// loss with its content; a copy that cannot be is removed.
unsigned long SyncFile(const std::string& path);

// Copies `from` to a new file beside `target`, under a fresh name of its
// own ("DIR\.orvanel-TAG-N-M~NAME") that nothing had, so that a name
// planted beside the target in advance is never written through; *made
// receives that name (empty on failure). The copy is forced to the device.
unsigned long FreshCopy(const std::string& from, const std::string& target, const char* tag,
                        std::string* made);

// Whether the directory `outer` is `inner` or holds it, by the text of
// both: comparable paths given.
bool Within(const std::string& inner, const std::string& outer);

// Whether `a` and `b` name one existing file or directory.
bool SameEntry(const std::string& a, const std::string& b);

// Whether `path` names an existing file or directory; also true when that
// cannot be told, so that a caller never takes an entry for missing.
bool Exists(const std::string& path);

// The directories that hold a comparable path, innermost first, up to its
// root ("\" or "C:\").
std::vector<std::string> Parents(const std::string& comparable);

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_PACKAGE_PATHS_H_
