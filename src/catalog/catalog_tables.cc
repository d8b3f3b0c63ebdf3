// Creating a catalog: the four tables' layouts, and their creation.

#include <cstddef>
#include <string>

#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"
#include "xbase/table_store.h"

namespace {

struct FieldLayout {
  const char* name;
  const char* type;
  unsigned short width;
};

// Identifiers and the other numbers have five digits; names and addresses
// thirty characters; info files and data path lists the widest text a
// field can hold.
const unsigned short kNumberWidth = 5;
const unsigned short kShortText = 30;
const unsigned short kLongText = 254;

// Every table has one tag, keyed on its identifier, that leaves deleted
// rows out.
const char kTagKey[] = "ID";
const char kTagFilter[] = ".NOT. DELETED()";

// Defines and creates one table, empty. The result is CreateTable's: the
// other steps' failures show through it.
template <size_t N>
unsigned long CreateTable(CXDataBaseL* table, const std::string& name,
                          const FieldLayout (&fields)[N], const char* tag) {
  table->SetTableName(name.c_str());
  table->Reset();
  for (const FieldLayout& field : fields) {
    table->AddField(field.name, field.type, field.width, 0);
  }
  table->AddTag(tag, kTagKey, kTagFilter, 0, 0);
  unsigned long result = table->CreateTable();
  if (result != 0) table->Zap();
  return result;
}

}  // namespace

unsigned long CXCatalog::CreateCatalog() {
  const std::string& sid = m_pState->server_id_text;
  m_pState->ForgetFieldPositions();

  const FieldLayout category_fields[] = {
      {CXCatalogCategory::m_cszCategoryIDFld, "N", kNumberWidth},
      {CXCatalogCategory::m_cszParentCategoryIDFld, "N", kNumberWidth},
      {CXCatalogCategory::m_cszCategoryNameFld, "C", kShortText},
      {CXCatalogCategory::m_cszServiceIDFld, "N", kNumberWidth},
      {CXCatalogCategory::m_cszInfoFileFld, "C", kLongText},
  };
  // The data channel comes before the address in the file, although the
  // address is written first.
  const FieldLayout service_fields[] = {
      {CXCatalogSvc::m_cszServiceIDFld, "N", kNumberWidth},
      {CXCatalogSvc::m_cszDataChannelFld, "N", kNumberWidth},
      {CXCatalogSvc::m_cszProtocolAddressFld, "C", kShortText},
      {CXCatalogSvc::m_cszServiceTypeFld, "N", kNumberWidth},
      {CXCatalogSvc::m_cszDataPathIDFld, "C", kLongText},
  };
  const FieldLayout broadcaster_fields[] = {
      {CXBroadcaster::m_cszBroadcasterIDFld, "N", kNumberWidth},
      {CXBroadcaster::m_cszAcronymFld, "C", kShortText},
  };
  const FieldLayout data_path_fields[] = {
      {CXDataPath::m_cszDataPathIDFld, "N", kNumberWidth},
      {CXDataPath::m_cszBroadcasterIDFld, "N", kNumberWidth},
      {CXDataPath::m_cszDataLinkTypeFld, "N", kNumberWidth},
  };

  // Names without a directory: the store creates them in the current
  // directory. A table that cannot be created ends the creation; the ones
  // made before it stay, open and empty.
  if (CreateTable(m_pState->category_table, m_cszCatalogCategoryDBName + sid,
                  category_fields, CXCatalogCategory::m_cszIDIdx) == 0) {
    return 0;
  }
  if (CreateTable(m_pState->service_table, m_cszCatalogServiceDBName + sid,
                  service_fields, CXCatalogSvc::m_cszCatalogSvcIDIdx) == 0) {
    return 0;
  }
  if (CreateTable(m_pState->broadcaster_table, m_cszCatalogBroadcasterDBName + sid,
                  broadcaster_fields, CXBroadcaster::m_cszBroadcasterIDIdx) == 0) {
    return 0;
  }
  return CreateTable(m_pState->data_path_table, m_cszCatalogDataPathDBName + sid,
                     data_path_fields, CXDataPath::m_cszDataPathIDIdx);
}
