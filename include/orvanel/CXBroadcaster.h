// CXBroadcaster is the record of one broadcaster: a numeric identifier and
// an acronym of 1 to 8 characters. A plain value owned by its user; the
// catalog writes it into its broadcaster table and fills it when a caller
// walks that table.
//
// Refusals are reported by the result 0 alone: a broadcaster never sets a
// last error of its own.

#ifndef ORVANEL_CXBROADCASTER_H_
#define ORVANEL_CXBROADCASTER_H_

#include "orvanel/CXErrorManager.h"

class ORVANEL_API CXBroadcaster : public CXErrorManager {
 public:
  static const char* const m_cszBroadcasterDBName;  // "Broadcasters"
  static const char* const m_cszBroadcasterIDIdx;   // "BroadcasterIdx"
  static const char* const m_cszBroadcasterIDFld;   // "ID"
  static const char* const m_cszAcronymFld;         // "Acronym"

  // Identifier 0, acronym empty.
  CXBroadcaster();
  // Copy and assignment take the identifier, the acronym and the last error.
  CXBroadcaster(const CXBroadcaster& source);
  CXBroadcaster& operator=(const CXBroadcaster& source);
  virtual ~CXBroadcaster();

  unsigned short GetID();
  // Any value, 0 included. Returns 1.
  unsigned long SetID(unsigned short id);

  // The record's own acronym text; valid while the record lives, showing
  // the acronym of the last successful SetAcronym or assignment.
  const char* GetAcronym();
  // Copies the acronym into buffer when it is shorter than size: all size
  // bytes are cleared first. Otherwise (or with a null buffer) returns 0
  // and leaves the buffer untouched.
  unsigned long GetAcronym(char* buffer, unsigned short size);
  // Replaces the acronym with a text of 1 to 8 bytes; a null, empty or
  // longer text is refused with 0 and the acronym stays. The bytes pass
  // unchanged into the broadcaster table, which is marked as holding code
  // page 1252: give 1252 bytes, not UTF-8 (8 bytes of 1252 are 8
  // characters; the C interface converts UTF-8 and refuses what does not
  // fit).
  unsigned long SetAcronym(const char* text);

 private:
  unsigned short m_usID;
  char m_szAcronym[9];
};

#endif  // ORVANEL_CXBROADCASTER_H_
