// CatalogState holds what a catalog object owns for its whole life: the
// four tables with the texts that name and place them, the lookup file and
// the computer name. Copies of a catalog share one state; the last catalog
// object to let go of it destroys it.

#ifndef ORVANEL_CATALOG_CATALOG_STATE_H_
#define ORVANEL_CATALOG_CATALOG_STATE_H_

#include <memory>
#include <string>

#include "catalog/catalog_layout.h"
#include "catalog/field_positions.h"
#include "catalog/lookup_file.h"
#include "xbase/table_store.h"

namespace orvanel {

// One of the catalog's tables and what the catalog keeps of it.
struct CatalogTableState {
  std::unique_ptr<CXDataBaseL> table;
  // The name OpenCatalog opened the table by, with its directory; empty
  // until then.
  std::string name;
  // Where CreateCatalog last put the table, made absolute; empty once an
  // OpenCatalog that found a catalog has renamed the tables. Tells
  // DestroyCatalog whether the table object holds the files it removes.
  std::string created;
  // Where the table's fields lie, for reading and writing its rows;
  // forgotten whenever the tables are opened or created.
  FieldPositions fields;
};

class CatalogState {
 public:
  // Makes the held objects: computer name none, the texts empty, the lookup
  // file closed, then the tables in kReleaseOrder.
  CatalogState();
  // Releases the computer name, then the texts and the lookup file; then,
  // per table in kReleaseOrder, sets pack and flush, closes, deletes.
  ~CatalogState();
  CatalogState(const CatalogState&) = delete;
  CatalogState& operator=(const CatalogState&) = delete;

  void Share() { ++shares_; }
  // Returns true when the caller was the last holder (and must delete).
  bool Unshare() { return --shares_ == 0; }

  CatalogTableState& operator[](CatalogTable which) { return tables_[which]; }
  CXDataBaseL* table(CatalogTable which) { return tables_[which].table.get(); }

  void ForgetFieldPositions() {
    for (CatalogTableState& t : tables_) t.fields.Forget();
  }

  char* computer_name = nullptr;

  std::string server_id_text;
  std::string catalog_path;
  std::string db_path;
  std::string working_path;

  std::unique_ptr<LookupFile> lookup;

 private:
  CatalogTableState tables_[kCatalogTableCount];  // by CatalogTable
  long shares_ = 1;
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_STATE_H_
