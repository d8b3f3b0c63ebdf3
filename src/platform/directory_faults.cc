#include "platform/directory_faults.h"

#include <string>

#include "platform/directory.h"

namespace orvanel {

namespace {

// Set only by tests, which run one thread at a time through the seam.
struct ChangeDirectoryFault {
  bool active = false;
  std::string path;
  unsigned long code = 0;
};

ChangeDirectoryFault& Fault() {
  static ChangeDirectoryFault fault;
  return fault;
}

}  // namespace

void FailChangeCurrentDirectoryForTesting(const char* path, unsigned long code) {
  ChangeDirectoryFault& fault = Fault();
  fault.active = path != nullptr;
  fault.path = path != nullptr ? path : "";
  fault.code = code;
}

bool InjectedChangeDirectoryFault(const char* path, unsigned long* code) {
  const ChangeDirectoryFault& fault = Fault();
  if (!fault.active || fault.path != path) return false;
  *code = fault.code;
  return true;
}

}  // namespace orvanel
