// CXDataPath is the record of one data path: its identifier, the identifier
// of the broadcaster that owns it and the kind of data link. A plain value
// owned by its user. It never checks its values and never fails.

#ifndef ORVANEL_CXDATAPATH_H_
#define ORVANEL_CXDATAPATH_H_

#include "orvanel/CXErrorManager.h"

class ORVANEL_API CXDataPath : public CXErrorManager {
 public:
  // The kind of data link. The library gives a value only as the default
  // of a new record; every other value belongs to the caller and passes
  // through the catalog unchanged as a plain number.
  enum DataLinkType_t : unsigned int { DLT_DEFAULT = 1 };

  static const char* const m_cszDataPathDBName;    // "CatDataPath"
  static const char* const m_cszDataPathIDIdx;     // "DatapathID"
  static const char* const m_cszBroadcasterIdx;    // "BroadcasterID"
  static const char* const m_cszDataPathIDFld;     // "ID"
  static const char* const m_cszBroadcasterIDFld;  // "BroadID"
  static const char* const m_cszDataLinkTypeFld;   // "Datalink"

  // Identifier 0, broadcaster 0, data link type 1.
  CXDataPath();
  // Copy and assignment take the three fields and the last error.
  CXDataPath(const CXDataPath& source);
  CXDataPath& operator=(const CXDataPath& source);
  virtual ~CXDataPath();

  // Every setter accepts any value and returns 1.
  unsigned short GetID() const;
  unsigned long SetID(unsigned short id);
  unsigned short GetBroadcasterID() const;
  unsigned long SetBroadcasterID(unsigned short id);
  DataLinkType_t GetDataLinkType() const;
  unsigned long SetDataLinkType(DataLinkType_t type);

 private:
  unsigned short m_usID;
  unsigned short m_usBroadcasterID;
  DataLinkType_t m_eDataLinkType;
};

#endif  // ORVANEL_CXDATAPATH_H_
