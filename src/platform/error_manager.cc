/*
 * Keeps an object's last error as a code and a pointer to its text, which SetLastError picks from
 * a caller's table and GetLastError copies out; the text is never owned, so the table must outlive
 * the object and its copies.
 */
#include <cstring>

#include "orvanel/CXErrorManager.h"

namespace {
// Gives the pointer a valid target from construction, so that GetLastError can call strlen before
// any error was set.
const char kNoMessage[] = "";
}

CXErrorManager::CXErrorManager() : m_ulLastError(0), m_pcszLastMessage(kNoMessage) {}

CXErrorManager::CXErrorManager(const CXErrorManager& source)
    : m_ulLastError(source.m_ulLastError), m_pcszLastMessage(source.m_pcszLastMessage) {}

CXErrorManager& CXErrorManager::operator=(const CXErrorManager& source) {
  m_ulLastError = source.m_ulLastError;
  m_pcszLastMessage = source.m_pcszLastMessage;
  return *this;
}

CXErrorManager::~CXErrorManager() {}

// Cuts a message that does not fit and still ends it with a null: with size 4, a text of 10
// characters gives its first 3. A size of 0 is ruled out first because size - 1 would wrap round.
// With no buffer the code alone is returned.
unsigned long CXErrorManager::GetLastError(char* buffer, unsigned size) const {
  if (buffer != nullptr && size != 0) {
    size_t length = std::strlen(m_pcszLastMessage);
    if (length > size - 1) length = size - 1;
    std::memcpy(buffer, m_pcszLastMessage, length);
    buffer[length] = '\0';
  }
  return m_ulLastError;
}

unsigned long CXErrorManager::SetLastError(unsigned long code, unsigned long firstCode,
                                           const char* const* messages) {
  // Messages point into the classes' static tables, so nothing is copied
  // and copies of an object share them safely.
  m_ulLastError = code;
  // The table starts at firstCode: code 103 with firstCode 100 takes messages[3]. The index is not
  // checked, so the code must lie within the table.
  m_pcszLastMessage = messages[code - firstCode];
  return code;
}
