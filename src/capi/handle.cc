// A handle's last result, and entering a created catalog's directory.

#include "capi/handle.h"

#include "platform/env.h"

namespace orvanel {
namespace capi {

int Fail(orv_catalog* catalog, int result, const std::string& message) {
  catalog->last = result;
  catalog->message = message.empty() ? orv_result_text(result) : message;
  return result;
}

int Succeed(orv_catalog* catalog) {
  catalog->last = ORV_OK;
  catalog->message.clear();
  return ORV_OK;
}

InDirectory::InDirectory(const std::string& directory) {
  Env* env = Env::Current();
  Status status = env->CurrentDirectory(&back_);
  if (status.ok()) status = env->ChangeCurrentDirectory(directory.c_str());
  ok_ = status.ok();
  code_ = status.code();
  entered_ = ok_;
}

InDirectory::~InDirectory() {
  if (entered_) (void)Env::Current()->ChangeCurrentDirectory(back_.c_str());
}

}  // namespace capi
}  // namespace orvanel

extern "C" int orv_last_error(const orv_catalog* catalog, char* buffer, size_t size) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  if (buffer != nullptr && size > 0) {
    const std::string& message = catalog->message;
    const size_t n = message.size() < size - 1 ? message.size() : size - 1;
    message.copy(buffer, n);
    buffer[n] = '\0';
  }
  return catalog->last;
}
