// The catalog's side of the maintenance tier: the layout of its tables and
// their names, the servers of a directory's catalogs and opening the
// catalog of one, the service lookup file's line, and what creating and
// packaging learned of a failure.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/catalog_create.h"
#include "catalog/catalog_layout.h"
#include "catalog/catalog_open.h"
#include "catalog/data_path_list.h"
#include "catalog/lookup_line.h"
#include "catalog/packaging_code.h"
#include "orvanel/maintenance.h"
#include "platform/system_error.h"

namespace orvanel_maintenance {

namespace {

static_assert(kCatalogTableCount == orvanel::kCatalogTableCount, "the tier's table count");
static_assert(kDataPathListEntries == orvanel::kDataPathListEntries, "the tier's list length");
static_assert(kLookupNumbersRoom == orvanel::kLookupNumbersRoom, "the tier's lookup room");

}  // namespace

const TableLayout* CatalogTableLayout(size_t which) {
  return which < kCatalogTableCount ? &orvanel::CatalogTableLayout(which) : nullptr;
}

const char* CatalogTagKey() { return orvanel::kCatalogTagKey; }
const char* CatalogTagFilter() { return orvanel::kCatalogTagFilter; }

void ParseDataPathList(const char* text, unsigned short* ids) {
  unsigned short(&list)[orvanel::kDataPathListEntries] =
      *reinterpret_cast<unsigned short(*)[orvanel::kDataPathListEntries]>(ids);
  orvanel::ParseDataPathList(text, list);
}

size_t CatalogTableName(size_t which, unsigned short server, char* out, size_t room) {
  if (which >= kCatalogTableCount) return 0;
  char name[kCatalogTableNameRoom];
  const int length =
      std::snprintf(name, sizeof name, "%s%04x", orvanel::CatalogTableLayout(which).prefix, server);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof name) return 0;
  if (static_cast<size_t>(length) < room) std::memcpy(out, name, static_cast<size_t>(length) + 1);
  return static_cast<size_t>(length);
}

unsigned long LastCreateCode(size_t* table) { return orvanel::LastCreateCode(table); }

unsigned long CatalogServersOfNames(const char* const* names, size_t count, unsigned short* servers,
                                    size_t* found) {
  try {
    const std::vector<uint16_t> listed =
        orvanel::CatalogServersOfNames(std::vector<std::string>(names, names + count));
    std::copy(listed.begin(), listed.end(), servers);
    *found = listed.size();
    return 0;
  } catch (...) {
    return orvanel::system_error::kNotEnoughMemory;
  }
}

unsigned long OpenServerCatalog(CXCatalog* catalog, unsigned short server) {
  try {
    return orvanel::CatalogAccess::OpenServer(catalog, server);
  } catch (...) {
    return orvanel::system_error::kNotEnoughMemory;
  }
}

const char* LookupFileName() { return orvanel::kLookupFileName; }

size_t LookupLineNumbers(uint16_t service, uint16_t server, char* out) {
  char(&numbers)[orvanel::kLookupNumbersRoom] =
      *reinterpret_cast<char(*)[orvanel::kLookupNumbersRoom]>(out);
  return orvanel::LookupLineNumbers(service, server, numbers);
}

void LookupLine(const char* name, size_t length, uint16_t service, uint16_t server,
                void (*line)(void* context, const char* bytes, size_t length, size_t feeds),
                void* context) {
  std::string text;
  size_t feeds = 0;
  try {
    feeds = orvanel::LookupLine(name, length, service, server, &text);
  } catch (...) {
    text.clear();
  }
  line(context, text.data(), text.size(), feeds);
}

unsigned long LastPackagingCode() { return orvanel::LastPackagingCode(); }

}  // namespace orvanel_maintenance
