#include "platform/posix/posix_path.h"

namespace orvanel {

std::string NativePath(const char* path) {
  std::string native(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

}  // namespace orvanel
