// Creating a catalog: its four tables, empty, in the layout of
// catalog/catalog_layout.h.

#include <cstddef>
#include <string>

#include "catalog/catalog_create.h"
#include "catalog/catalog_layout.h"
#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"
#include "platform/env.h"
#include "xbase/table_layout_tag.h"
#include "xbase/table_store.h"

namespace {

// What the last CreateCatalog of this thread failed on (LastCreateCode).
thread_local unsigned long last_create_code = 0;
thread_local size_t last_create_table = 0;

// Defines and creates one table, empty. The result is CreateTable's: the
// other steps' failures show through it, and the table's
// GetLastSystemError says why a 0. *created receives where the table
// object now is, made absolute: a later DestroyCatalog may run in another
// current directory.
unsigned long CreateTable(CXDataBaseL* table, const std::string& sid,
                          const orvanel::TableLayout& layout, std::string* created) {
  const std::string name = layout.prefix + sid;
  if (!orvanel::Env::Current()->AbsolutePath(name.c_str(), created).ok()) *created = name;
  table->SetTableName(name.c_str());
  table->Reset();
  for (size_t i = 0; i < layout.field_count; ++i) {
    const orvanel::FieldLayout& field = layout.fields[i];
    table->AddField(field.name, field.type, field.width, 0);
  }
  table->AddTag(layout.tag, orvanel::kCatalogTagKey, orvanel::kCatalogTagFilter, 0, 0);
  orvanel::SetLayoutTag(table, layout.tag, orvanel::kCatalogTagKey, orvanel::kCatalogTagFilter);
  unsigned long result = table->CreateTable();
  if (result != 0) table->Zap();
  return result;
}

}  // namespace

namespace orvanel {

unsigned long LastCreateCode(size_t* table) {
  if (last_create_code != 0) *table = last_create_table;
  return last_create_code;
}

}  // namespace orvanel

unsigned long CXCatalog::CreateCatalog() {
  const std::string& sid = m_pState->server_id_text;
  last_create_code = 0;
  // A receiver finds a catalog by four hexadecimal digits after "CAT_": a
  // server identifier above 0xFFFF would make tables no one can open.
  if (sid.size() > 4) return 0;
  m_pState->ForgetFieldPositions();

  // Names without a directory: the store creates them in the current
  // directory. A table that cannot be created ends the creation; the ones
  // made before it stay, open and empty.
  unsigned long result = 0;
  for (orvanel::CatalogTable t : orvanel::kCreateOrder) {
    orvanel::CatalogTableState& table = (*m_pState)[t];
    result = CreateTable(table.table.get(), sid, orvanel::CatalogTableLayout(t), &table.created);
    if (result == 0) {
      last_create_code = table.table->GetLastSystemError();
      last_create_table = t;
      return 0;
    }
  }
  return result;
}
