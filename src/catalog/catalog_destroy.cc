// Removing a catalog's tables from disk.

#include <string>

#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"
#include "platform/filesystem.h"

unsigned long CXCatalog::DestroyCatalog() {
  // By the names OpenCatalog recorded: the catalog that was opened from the
  // catalog path, never the tables packaging takes from the database path.
  // A file that will not go (missing, open, protected) is passed over.
  const std::string* const names[] = {
      &m_pState->broadcaster_table_name, &m_pState->data_path_table_name,
      &m_pState->category_table_name, &m_pState->service_table_name};
  for (const std::string* name : names) {
    if (name->empty()) continue;
    orvanel::RemoveFile((*name + ".dbf").c_str());
    orvanel::RemoveFile((*name + ".cdx").c_str());
  }
  return 1;
}
