/*
 * Supplies the field names of the four catalog tables, each list built inside its function on the
 * first call and returned by reference, so it stays valid afterwards. The array length is part of
 * each return type: a list with a name too many or too few does not compile.
 */
#include "catalog/catalog_fields.h"

#include "orvanel/CXCatalog.h"

namespace orvanel {

// The address stands before the data channel, matching kServiceRowOrder rather than the file
// order.
const FieldNames<5>& ServiceFieldNames() {
  static const char* const names[] = {
      CXCatalogSvc::m_cszServiceIDFld, CXCatalogSvc::m_cszProtocolAddressFld,
      CXCatalogSvc::m_cszDataChannelFld, CXCatalogSvc::m_cszServiceTypeFld,
      CXCatalogSvc::m_cszDataPathIDFld};
  return names;
}

const FieldNames<5>& CategoryFieldNames() {
  static const char* const names[] = {
      CXCatalogCategory::m_cszCategoryIDFld, CXCatalogCategory::m_cszParentCategoryIDFld,
      CXCatalogCategory::m_cszCategoryNameFld, CXCatalogCategory::m_cszServiceIDFld,
      CXCatalogCategory::m_cszInfoFileFld};
  return names;
}

const FieldNames<2>& BroadcasterFieldNames() {
  static const char* const names[] = {CXBroadcaster::m_cszBroadcasterIDFld,
                                      CXBroadcaster::m_cszAcronymFld};
  return names;
}

const FieldNames<3>& DataPathFieldNames() {
  static const char* const names[] = {CXDataPath::m_cszDataPathIDFld,
                                      CXDataPath::m_cszBroadcasterIDFld,
                                      CXDataPath::m_cszDataLinkTypeFld};
  return names;
}

}  // namespace orvanel
