// A whole file read for the tools as the library reads its own files.

#include "platform/file.h"

#include <memory>
#include <string>

#include "orvanel/maintenance.h"
#include "platform/env.h"
#include "platform/system_error.h"

namespace orvanel_maintenance {

unsigned long ReadPlainFile(const char* path,
                            void (*take)(void* context, const char* bytes, size_t length),
                            void* context) {
  std::string whole;
  try {
    std::unique_ptr<orvanel::File> in;
    orvanel::Status s = orvanel::Env::Current()->OpenFile(path, orvanel::File::kReadOnly, &in);
    uint64_t size = 0;
    if (s.ok()) s = in->Size(&size);
    if (s.ok()) {
      whole.resize(static_cast<size_t>(size));
      size_t got = 0;
      s = in->Read(0, &whole[0], whole.size(), &got);
      whole.resize(got);
    }
    if (!s.ok()) return s.code();
  } catch (...) {
    return orvanel::system_error::kNotEnoughMemory;
  }
  take(context, whole.data(), whole.size());
  return 0;
}

}  // namespace orvanel_maintenance
