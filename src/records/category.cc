// The category record: three identifiers and two owned texts of any length.

#include <cstring>

#include "orvanel/CXCatalogCategory.h"
#include "records/plain_value.h"
#include "records/text.h"

const char* const CXCatalogCategory::m_cszCatalogCategoryDBName = "Category";
const char* const CXCatalogCategory::m_cszIDIdx = "CatID";
const char* const CXCatalogCategory::m_cszParentIDIdx = "PrtCatID";
const char* const CXCatalogCategory::m_cszSvcIDIdx = "SvcID";
const char* const CXCatalogCategory::m_cszCatNameIdx = "CatName";
const char* const CXCatalogCategory::m_cszCategoryIDFld = "ID";
const char* const CXCatalogCategory::m_cszParentCategoryIDFld = "ParentID";
const char* const CXCatalogCategory::m_cszCategoryNameFld = "Name";
const char* const CXCatalogCategory::m_cszServiceIDFld = "SvcID";
const char* const CXCatalogCategory::m_cszInfoFileFld = "InfoFile";

namespace {

unsigned long CopyOut(const orvanel::Text& text, char* buffer, unsigned short size) {
  if (buffer == nullptr || text.value.size() >= size) return 0;
  // Only the text and its NUL: what follows in the caller's buffer is theirs.
  std::memcpy(buffer, text.value.c_str(), text.value.size() + 1);
  return 1;
}

unsigned long CopyIn(orvanel::Text* text, const char* source) {
  if (source == nullptr) return 0;
  text->value.assign(source);
  return 1;
}

}  // namespace

CXCatalogCategory::CXCatalogCategory()
    : CXErrorManager(),
      m_usID(0),
      m_usParentID(0),
      m_pName(new orvanel::Text),
      m_usSvcID(0),
      m_pInfoFile(new orvanel::Text) {}

CXCatalogCategory::CXCatalogCategory(const CXCatalogCategory& source)
    : CXErrorManager(source),
      m_usID(source.m_usID),
      m_usParentID(source.m_usParentID),
      m_pName(new orvanel::Text(*source.m_pName)),
      m_usSvcID(source.m_usSvcID),
      m_pInfoFile(new orvanel::Text(*source.m_pInfoFile)) {}

CXCatalogCategory& CXCatalogCategory::operator=(const CXCatalogCategory& source) {
  // The base is deliberately not assigned: the target keeps its own last
  // error. The texts are copied into the target's own objects, so the two
  // records never share storage.
  m_usID = source.m_usID;
  m_usParentID = source.m_usParentID;
  m_usSvcID = source.m_usSvcID;
  m_pName->value = source.m_pName->value;
  m_pInfoFile->value = source.m_pInfoFile->value;
  return *this;
}

CXCatalogCategory::~CXCatalogCategory() {
  delete m_pName;
  delete m_pInfoFile;
}

unsigned short CXCatalogCategory::GetID() const { return m_usID; }
unsigned short CXCatalogCategory::GetParentID() const { return m_usParentID; }
unsigned short CXCatalogCategory::GetSvcID() const { return m_usSvcID; }

unsigned long CXCatalogCategory::SetID(unsigned short id) {
  return orvanel::StorePlain(&m_usID, id);
}

unsigned long CXCatalogCategory::SetParentID(unsigned short id) {
  return orvanel::StorePlain(&m_usParentID, id);
}

unsigned long CXCatalogCategory::SetSvcID(unsigned short id) {
  return orvanel::StorePlain(&m_usSvcID, id);
}

unsigned long CXCatalogCategory::GetName(char* buffer, unsigned short size) const {
  return CopyOut(*m_pName, buffer, size);
}

unsigned long CXCatalogCategory::GetInfoFile(char* buffer, unsigned short size) const {
  return CopyOut(*m_pInfoFile, buffer, size);
}

unsigned long CXCatalogCategory::SetName(const char* text) { return CopyIn(m_pName, text); }

unsigned long CXCatalogCategory::SetInfoFile(const char* text) { return CopyIn(m_pInfoFile, text); }

CXCatalogCategory::CategoryType_t CXCatalogCategory::GetType() {
  if (m_usID == 0) return CT_UNDEFINED;
  // A node without a parent is a category even when it names a service.
  if (m_usParentID == 0 || m_usSvcID == 0) return CT_CATEGORY;
  return CT_SERVICE;
}
