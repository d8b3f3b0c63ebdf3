// The catalog's side of the maintenance tier: the layout of its tables,
// the service lookup file's line, and what packaging learned of a failure.

#include <string>

#include "catalog/catalog_layout.h"
#include "catalog/data_path_list.h"
#include "catalog/lookup_line.h"
#include "catalog/packaging_code.h"
#include "orvanel/maintenance.h"
#include "platform/system_error.h"
#include "xbase/table_store.h"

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

size_t CatalogCreateOrder(size_t step) {
  return step < kCatalogTableCount ? orvanel::kCreateOrder[step] : kCatalogTableCount;
}

void ParseDataPathList(const char* text, unsigned short* ids) {
  unsigned short(&list)[orvanel::kDataPathListEntries] =
      *reinterpret_cast<unsigned short(*)[orvanel::kDataPathListEntries]>(ids);
  orvanel::ParseDataPathList(text, list);
}

unsigned long CreateCatalogTable(size_t which, const char* name) {
  if (which >= kCatalogTableCount) return orvanel::system_error::kInvalidParameter;
  try {
    const orvanel::TableLayout& layout = orvanel::CatalogTableLayout(which);
    CXDataBaseL table;
    table.SetTableName(name);
    table.Reset();
    for (size_t i = 0; i < layout.field_count; ++i) {
      table.AddField(layout.fields[i].name, layout.fields[i].type, layout.fields[i].width, 0);
    }
    table.AddTag(layout.tag, orvanel::kCatalogTagKey, orvanel::kCatalogTagFilter, 0, 0);
    const bool created = table.CreateTable() != 0;
    const unsigned long code = table.GetLastSystemError();
    table.CloseTable();
    return created ? 0 : code;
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
