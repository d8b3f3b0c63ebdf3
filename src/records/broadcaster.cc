// The broadcaster record: an identifier and an acronym held in the record.

#include <cstring>

#include "orvanel/CXBroadcaster.h"
#include "records/plain_value.h"

const char* const CXBroadcaster::m_cszBroadcasterDBName = "Broadcasters";
const char* const CXBroadcaster::m_cszBroadcasterIDIdx = "BroadcasterIdx";
const char* const CXBroadcaster::m_cszBroadcasterIDFld = "ID";
const char* const CXBroadcaster::m_cszAcronymFld = "Acronym";

CXBroadcaster::CXBroadcaster() : CXErrorManager(), m_usID(0) {
  std::memset(m_szAcronym, 0, sizeof m_szAcronym);
}

CXBroadcaster::CXBroadcaster(const CXBroadcaster& source)
    : CXErrorManager(source), m_usID(source.m_usID) {
  std::memcpy(m_szAcronym, source.m_szAcronym, sizeof m_szAcronym);
}

CXBroadcaster& CXBroadcaster::operator=(const CXBroadcaster& source) {
  CXErrorManager::operator=(source);
  m_usID = source.m_usID;
  std::memmove(m_szAcronym, source.m_szAcronym, sizeof m_szAcronym);
  return *this;
}

CXBroadcaster::~CXBroadcaster() {}

unsigned short CXBroadcaster::GetID() { return m_usID; }

unsigned long CXBroadcaster::SetID(unsigned short id) { return orvanel::StorePlain(&m_usID, id); }

const char* CXBroadcaster::GetAcronym() { return m_szAcronym; }

unsigned long CXBroadcaster::GetAcronym(char* buffer, unsigned short size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t length = std::strlen(m_szAcronym);
  if (length >= size) return 0;
  // The whole buffer is cleared so that callers copying it into a fixed
  // width field never carry stale bytes behind the text.
  std::memset(buffer, 0, size);
  std::memcpy(buffer, m_szAcronym, length + 1);
  return 1;
}

unsigned long CXBroadcaster::SetAcronym(const char* text) {
  if (text == nullptr) return 0;
  // The array holds the longest acronym and its NUL.
  const size_t kMaxAcronymLength = sizeof m_szAcronym - 1;
  // Measure at most one character beyond the limit: the text may be long
  // and need not be ours.
  size_t length = 0;
  while (length <= kMaxAcronymLength && text[length] != '\0') ++length;
  if (length == 0 || length > kMaxAcronymLength) return 0;
  std::memset(m_szAcronym, 0, sizeof m_szAcronym);
  std::memcpy(m_szAcronym, text, length);
  return 1;
}
