// CXErrorManager is the base of every exported class. It holds an object's
// last error, a code with its message, and hands it to the caller.
//
// Each class that reports errors owns a range of codes and a table of
// messages, entry i being the message of (first code + i), and records an
// error through its own private SetLastError(code).
//
// Before anything sets an error, the last error is code 0 with the empty
// message.

#ifndef ORVANEL_CXERRORMANAGER_H_
#define ORVANEL_CXERRORMANAGER_H_

#include "orvanel/Export.h"

class ORVANEL_API CXErrorManager {
 public:
  // Copies take over the source's last error.
  CXErrorManager(const CXErrorManager& source);
  CXErrorManager& operator=(const CXErrorManager& source);
  virtual ~CXErrorManager();

  // Returns the last error's code. Given a buffer and a non-zero size, also
  // copies the error's message into it, NUL-terminated; a message longer
  // than size - 1 characters is cut to fit. A null buffer or a size of 0
  // only returns the code.
  unsigned long GetLastError(char* buffer, unsigned size) const;

 protected:
  CXErrorManager();

  // Records `code` as the last error, with entry (code - firstCode) of
  // `messages` as its message. The table must outlive the object (classes
  // pass their static tables) and hold an entry for the code.
  unsigned long SetLastError(unsigned long code, unsigned long firstCode,
                             const char* const* messages);

 private:
  unsigned long m_ulLastError;
  const char* m_pcszLastMessage;
};

#endif  // ORVANEL_CXERRORMANAGER_H_
