// Records that never set an error of their own still carry the last error
// through copies. To observe that, tests plant one through the base.

#ifndef ORVANEL_TESTS_RECORDS_PLANTED_ERROR_H_
#define ORVANEL_TESTS_RECORDS_PLANTED_ERROR_H_

#include <string>

#include "orvanel/CXErrorManager.h"

namespace orvanel_test {

// Record with a way to plant 901 or 902 as its last error, with the message
// "planted 901" or "planted 902".
template <class Record>
class Planted : public Record {
 public:
  void PlantError(unsigned long code) {
    static const char* const kMessages[] = {"planted 901", "planted 902"};
    CXErrorManager::SetLastError(code, 901, kMessages);
  }
};

inline std::string LastMessage(const CXErrorManager& object) {
  char buffer[128];
  object.GetLastError(buffer, sizeof buffer);
  return buffer;
}

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_RECORDS_PLANTED_ERROR_H_
