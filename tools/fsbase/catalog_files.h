// What a catalog's package may hold: the eight table files of one server,
// by the names the catalog's layout gives them (a table prefix, the server
// identifier as four hexadecimal digits, ".dbf" or ".cdx", in any letter
// case, as a receiver's directory search finds them), one each, and each no
// larger than its format lets the file grow. doc/package-bounds.md derives
// the bounds.
//
// The package program and `orvanel unpack` take nothing else, and
// `orvanel package` makes nothing larger: this is the one place that says
// which names a package may carry and how large its files and the package
// itself may be.

#ifndef ORVANEL_TOOLS_FSBASE_CATALOG_FILES_H_
#define ORVANEL_TOOLS_FSBASE_CATALOG_FILES_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvanel::fsbase {

// What a file's name says it is, by its extension in any letter case: a
// table's data file (".dbf"), its index (".cdx"), or neither. The one
// recogniser of table file names for the tools.
enum class TableFileKind { kNone, kData, kIndex };
// `name` is `size` bytes, or NUL-terminated.
TableFileKind TableFileKindOf(const char* name, size_t size);
inline TableFileKind TableFileKindOf(const char* name) {
  return TableFileKindOf(name, std::strlen(name));
}
inline bool IsTableFileName(const char* name) {
  return TableFileKindOf(name) != TableFileKind::kNone;
}

struct CatalogFile {
  const char* prefix;     // "CAT_", "SVC_", "BRDC", "DPAT"
  const char* extension;  // ".dbf" or ".cdx"
  const char* what;       // "the category table's data file", for messages
  uint64_t max_size;      // the most bytes the file can hold
};

constexpr size_t kCatalogFileCount = 8;

// The eight, in the order packaging copies them: each table's data file,
// then its index, for the category, service, broadcaster and data path
// tables.
const CatalogFile& CatalogFileAt(size_t i);

// The place in that order of the file `name` (its `size` bytes, no
// directory), which must be the whole name in any letter case; its server
// identifier text, in lower case, goes to `sid` (5 bytes with the NUL).
// -1 when the name is not a catalog table file's.
int CatalogFileIndex(const char* name, size_t size, char sid[5]);

// The most the eight files hold together, and the most a package program
// may be: its extractor, then the archive of the eight files, each
// compressed no worse than deflate's stored blocks allow, with its headers.
uint64_t MaxCatalogBytes();
uint64_t MaxPackageBytes();

// The most compressed bytes a file of `size` bytes can become in an
// archive (stored blocks at worst).
uint64_t MaxCompressedBytes(uint64_t size);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_CATALOG_FILES_H_
