/*
 * Makes the table objects and, on destruction, closes and frees what the state holds.
 */
#include "catalog/catalog_state.h"

namespace orvanel {

CatalogState::CatalogState() : lookup(new LookupFile) {
  for (CatalogTable t : kReleaseOrder) tables_[t].table.reset(new CXDataBaseL);
}

CatalogState::~CatalogState() {
  delete[] computer_name;
  computer_name = nullptr;

  lookup->Close();
  lookup.reset();

  // Every table gets both settings before the first closes, and all close before any is deleted.
  for (CatalogTable t : kReleaseOrder) {
    tables_[t].table->SetPackOn();
    tables_[t].table->SetFlushOn();
  }
  for (CatalogTable t : kReleaseOrder) tables_[t].table->CloseTable();
  for (CatalogTable t : kReleaseOrder) tables_[t].table.reset();
}

}  // namespace orvanel
