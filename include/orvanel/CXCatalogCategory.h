// CXCatalogCategory is one node of the tree under which a catalog presents
// its services: a category, or a service entry that places one service under
// a parent category. A plain value owned by its user; it owns its name and
// info file, which it holds at any length.
//
// Texts are bytes: the catalog writes them unchanged into tables that are
// marked as holding code page 1252 (Windows Western), so hand it 1252, not
// UTF-8 ("M\xC3\xA9t\xC3\xA9o", the UTF-8 of "Météo", reads back as
// "MÃ©tÃ©o"). Stored, the name is cut to its field's 30 bytes and the info
// file's file-name part to 254, counted in bytes and cut where the width
// ends, also inside a character of several bytes; a service entry's line
// in svclut.txt takes the name whole. The C interface (orvanel_c.h) takes
// UTF-8 instead, converts it and refuses a text that does not fit.
//
// Refusals are reported by the result 0 alone: a category never sets a last
// error of its own.

#ifndef ORVANEL_CXCATALOGCATEGORY_H_
#define ORVANEL_CXCATALOGCATEGORY_H_

#include "orvanel/CXErrorManager.h"

namespace orvanel {
class Text;
}

class ORVANEL_API CXCatalogCategory : public CXErrorManager {
 public:
  // The node's kind, worked out from its three identifiers.
  enum CategoryType_t {
    CT_UNDEFINED = 0,  // the identifier is 0
    CT_CATEGORY = 1,   // identifier set; parent or service identifier 0
    CT_SERVICE = 2     // identifier, parent and service identifier all set
  };

  static const char* const m_cszCatalogCategoryDBName;  // "Category"
  static const char* const m_cszIDIdx;                  // "CatID"
  static const char* const m_cszParentIDIdx;            // "PrtCatID"
  static const char* const m_cszSvcIDIdx;               // "SvcID"
  static const char* const m_cszCatNameIdx;             // "CatName"
  static const char* const m_cszCategoryIDFld;          // "ID"
  static const char* const m_cszParentCategoryIDFld;    // "ParentID"
  static const char* const m_cszCategoryNameFld;        // "Name"
  static const char* const m_cszServiceIDFld;           // "SvcID"
  static const char* const m_cszInfoFileFld;            // "InfoFile"

  // All identifiers 0, name and info file empty.
  CXCatalogCategory();
  // A copy takes the identifiers, its own copies of the texts, and the last
  // error.
  CXCatalogCategory(const CXCatalogCategory& source);
  // Assignment takes the identifiers and the texts; the target keeps its own
  // last error.
  CXCatalogCategory& operator=(const CXCatalogCategory& source);
  virtual ~CXCatalogCategory();

  unsigned short GetID() const;
  unsigned short GetParentID() const;
  unsigned short GetSvcID() const;
  // Any value, 0 included. Return 1.
  unsigned long SetID(unsigned short id);
  unsigned long SetParentID(unsigned short id);
  unsigned long SetSvcID(unsigned short id);

  // Copy the text with its NUL to the start of buffer when its length is
  // less than size; otherwise (or with a null buffer) return 0 and leave
  // the buffer untouched. Bytes after the NUL are not touched.
  unsigned long GetName(char* buffer, unsigned short size) const;
  unsigned long GetInfoFile(char* buffer, unsigned short size) const;
  // Replace the text with a copy of any length, empty included; a null text
  // is refused with 0.
  unsigned long SetName(const char* text);
  unsigned long SetInfoFile(const char* text);

  CategoryType_t GetType();

 private:
  unsigned short m_usID;
  unsigned short m_usParentID;
  orvanel::Text* m_pName;
  unsigned short m_usSvcID;
  orvanel::Text* m_pInfoFile;
};

#endif  // ORVANEL_CXCATALOGCATEGORY_H_
