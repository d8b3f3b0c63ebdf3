// CatalogState holds what a catalog object owns for its whole life: the
// four table objects, the texts that name and place them, the lookup file
// and the computer name. Copies of a catalog share one state; the last
// catalog object to let go of it destroys it.

#ifndef ORVANEL_CATALOG_CATALOG_STATE_H_
#define ORVANEL_CATALOG_CATALOG_STATE_H_

#include <string>

#include "catalog/field_positions.h"
#include "catalog/lookup_file.h"

class CXDataBaseL;

namespace orvanel {

class CatalogState {
 public:
  // Makes the held objects: computer name none, the texts empty, the lookup
  // file closed, then the tables service, category, broadcaster, data path.
  CatalogState();
  // Releases the computer name, then the texts and the lookup file; then,
  // per table in the same order, sets pack and flush, closes, deletes.
  ~CatalogState();
  CatalogState(const CatalogState&) = delete;
  CatalogState& operator=(const CatalogState&) = delete;

  void Share() { ++shares_; }
  // Returns true when the caller was the last holder (and must delete).
  bool Unshare() { return --shares_ == 0; }

  char* computer_name = nullptr;

  std::string server_id_text;
  std::string catalog_path;
  std::string db_path;
  std::string working_path;
  std::string broadcaster_table_name;
  std::string data_path_table_name;
  std::string category_table_name;
  std::string service_table_name;

  // Where CreateCatalog last put each table, made absolute; empty once an
  // OpenCatalog that found a catalog has renamed the tables. Tells
  // DestroyCatalog whether a table object holds the files it removes.
  std::string created_broadcaster_table;
  std::string created_data_path_table;
  std::string created_category_table;
  std::string created_service_table;

  LookupFile* lookup = nullptr;

  CXDataBaseL* service_table = nullptr;
  CXDataBaseL* category_table = nullptr;
  CXDataBaseL* broadcaster_table = nullptr;
  CXDataBaseL* data_path_table = nullptr;

  // Where each table's fields lie, for reading and writing its rows; forgotten
  // whenever the tables are opened or created.
  FieldPositions service_fields;
  FieldPositions category_fields;
  FieldPositions broadcaster_fields;
  FieldPositions data_path_fields;
  void ForgetFieldPositions() {
    service_fields.Forget();
    category_fields.Forget();
    broadcaster_fields.Forget();
    data_path_fields.Forget();
  }

 private:
  long shares_ = 1;
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_CATALOG_STATE_H_
