// The data path record: three plain values, never checked.

#include "orvanel/CXDataPath.h"
#include "records/plain_value.h"

// Holds two identifiers and a link type behind accessors that store whatever they are given. Each
// setter returns 1, so its result never tells a caller that a value was unsuitable. Copies share
// nothing, since each field is a plain value.
const char* const CXDataPath::m_cszDataPathDBName = "CatDataPath";
const char* const CXDataPath::m_cszDataPathIDIdx = "DatapathID";
const char* const CXDataPath::m_cszBroadcasterIdx = "BroadcasterID";
const char* const CXDataPath::m_cszDataPathIDFld = "ID";
const char* const CXDataPath::m_cszBroadcasterIDFld = "BroadID";
const char* const CXDataPath::m_cszDataLinkTypeFld = "Datalink";

CXDataPath::CXDataPath()
    : CXErrorManager(), m_usID(0), m_usBroadcasterID(0), m_eDataLinkType(DLT_DEFAULT) {}

CXDataPath::CXDataPath(const CXDataPath& source)
    : CXErrorManager(source),
      m_usID(source.m_usID),
      m_usBroadcasterID(source.m_usBroadcasterID),
      m_eDataLinkType(source.m_eDataLinkType) {}

CXDataPath& CXDataPath::operator=(const CXDataPath& source) {
  // The base is assigned too, unlike in the category and service records, whose assignment leaves
  // the target's last error alone.
  CXErrorManager::operator=(source);
  m_usID = source.m_usID;
  m_usBroadcasterID = source.m_usBroadcasterID;
  m_eDataLinkType = source.m_eDataLinkType;
  return *this;
}

CXDataPath::~CXDataPath() {}

unsigned short CXDataPath::GetID() const { return m_usID; }

unsigned long CXDataPath::SetID(unsigned short id) { return orvanel::StorePlain(&m_usID, id); }

unsigned short CXDataPath::GetBroadcasterID() const { return m_usBroadcasterID; }

unsigned long CXDataPath::SetBroadcasterID(unsigned short id) {
  return orvanel::StorePlain(&m_usBroadcasterID, id);
}

CXDataPath::DataLinkType_t CXDataPath::GetDataLinkType() const { return m_eDataLinkType; }

unsigned long CXDataPath::SetDataLinkType(DataLinkType_t type) {
  return orvanel::StorePlain(&m_eDataLinkType, type);
}
