#include "catalog/catalog_state.h"

#include "xbase/table_store.h"

namespace orvanel {

CatalogState::CatalogState()
    : lookup(new LookupFile),
      service_table(new CXDataBaseL),
      category_table(new CXDataBaseL),
      broadcaster_table(new CXDataBaseL),
      data_path_table(new CXDataBaseL) {}

CatalogState::~CatalogState() {
  delete[] computer_name;
  computer_name = nullptr;

  lookup->Close();
  delete lookup;
  lookup = nullptr;

  CXDataBaseL* const tables[] = {service_table, category_table,
                                 broadcaster_table, data_path_table};
  for (CXDataBaseL* table : tables) {
    table->SetPackOn();
    table->SetFlushOn();
  }
  for (CXDataBaseL* table : tables) table->CloseTable();
  for (CXDataBaseL* table : tables) delete table;
}

}  // namespace orvanel
