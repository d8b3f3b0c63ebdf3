// Opening a catalog that arrived (the first of its directory, or that of
// a named server), walking its tables, closing it.

#include "catalog/catalog_open.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "catalog/catalog_layout.h"
#include "catalog/catalog_rows.h"
#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"
#include "platform/env.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_store.h"

namespace {

// The server identifier is the hexadecimal number in the (at most) four
// characters after the category table's prefix.
const size_t kServerIdDigits = 4;

}  // namespace

unsigned long CXCatalog::OpenCatalog() {
  // Any file of the category table, in whatever case the system wrote it,
  // names the catalog; of several, the first in name order, so that the
  // catalog opened does not depend on how the system lists the directory.
  const std::string pattern = m_pState->catalog_path + "\\" + m_cszCatalogCategoryDBName + "*.*";
  std::string entry;
  if (!orvanel::Env::Current()->FindFirstMatch(pattern.c_str(), &entry).ok()) return 0;

  // The name itself must carry the prefix as written: "cat_01a2.dbf"
  // matched the search but names no catalog. A name without digits after
  // it leaves the server identifier as it was.
  const size_t at = entry.find(m_cszCatalogCategoryDBName);
  if (at == std::string::npos) return 0;
  uint16_t server = 0;
  if (orvanel::CatalogServerOfName(entry.substr(at), &server)) m_usServerID = server;
  return orvanel::CatalogAccess::OpenServer(this, m_usServerID);
}

namespace orvanel {

bool CatalogServerOfName(const std::string& name, uint16_t* server) {
  const std::string prefix = CXCatalog::m_cszCatalogCategoryDBName;
  unsigned int number = 0;
  if (name.compare(0, prefix.size(), prefix) != 0 ||
      std::sscanf(name.substr(prefix.size(), kServerIdDigits).c_str(), "%x", &number) != 1) {
    return false;
  }
  *server = static_cast<uint16_t>(number & 0xFFFFu);
  return true;
}

std::vector<uint16_t> CatalogServersOfNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  std::vector<uint16_t> servers;
  for (const std::string& name : names) {
    uint16_t server = 0;
    if (CatalogServerOfName(name, &server) &&
        std::find(servers.begin(), servers.end(), server) == servers.end()) {
      servers.push_back(server);
    }
  }
  return servers;
}

unsigned long CatalogAccess::OpenServer(CXCatalog* catalog, unsigned short server) {
  CatalogState* state = catalog->m_pState;
  catalog->m_usServerID = server;
  catalog->SetServerID(server);
  // The tables are renamed from here on, away from where CreateCatalog
  // put them.
  for (CatalogTable t : kCreateOrder) (*state)[t].created.clear();

  state->ForgetFieldPositions();
  // Opened in this order, each table's name recorded as it is reached, so
  // that DestroyCatalog later removes what was opened. The first table that
  // does not open ends the sequence.
  unsigned long result = 1;
  for (CatalogTable t : kCreateOrder) {
    CatalogTableState& table = (*state)[t];
    const TableLayout& layout = CatalogTableLayout(t);
    table.name = state->catalog_path + "\\" + layout.prefix + state->server_id_text;
    table.table->SetTableName(table.name.c_str());
    // What the table's writer rebuilds is what CreateCatalog makes.
    SetLayoutTag(table.table.get(), layout.tag, kCatalogTagKey, kCatalogTagFilter);
    result = table.table->OpenTable();
    if (result != 1) break;
  }
  return result;
}

}  // namespace orvanel

unsigned long CXCatalog::CloseCatalog() {
  for (orvanel::CatalogTable t : orvanel::kCreateOrder) m_pState->table(t)->CloseTable();
  return 1;
}

// GetFirst and GetNext: one walk for every table (catalog_rows.h).
#define ORVANEL_CATALOG_WALK(Record)                  \
  unsigned long CXCatalog::GetFirst(Record* record) { \
    return orvanel::WalkRow(m_pState, record, true);  \
  }                                                   \
  unsigned long CXCatalog::GetNext(Record* record) {  \
    return orvanel::WalkRow(m_pState, record, false); \
  }

ORVANEL_CATALOG_WALK(CXCatalogSvc)
ORVANEL_CATALOG_WALK(CXCatalogCategory)
ORVANEL_CATALOG_WALK(CXBroadcaster)
ORVANEL_CATALOG_WALK(CXDataPath)
