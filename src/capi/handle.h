// What a handle of the C interface holds: the C++ catalog it drives, what
// state that catalog is in, and the handle's last result with its message.
// Every function of the interface runs its body through Guarded, so that
// no exception crosses into a C caller.

#ifndef ORVANEL_CAPI_HANDLE_H_
#define ORVANEL_CAPI_HANDLE_H_

#include <cstdint>
#include <new>
#include <string>

#include "orvanel/CXCatalog.h"
#include "orvanel/orvanel_c.h"

struct orv_catalog {
  enum State { kIdle, kCreated, kOpened };

  CXCatalog catalog;
  State state = kIdle;
  uint16_t server = 0;
  bool has_db_path = false;
  // A created catalog's tables are named relative to this directory
  // (absolute), which calls that touch them enter for their length.
  std::string created_in;
  // The directory the caller named in orv_open.
  std::string opened_from;

  int last = ORV_OK;
  std::string message;
};

namespace orvanel {
namespace capi {

// Records `result` and its message as the handle's last; returns result.
int Fail(orv_catalog* catalog, int result, const std::string& message);
// Records success; returns ORV_OK.
int Succeed(orv_catalog* catalog);

// Runs body(), turning any exception into ORV_E_NO_MEMORY or
// ORV_E_INTERNAL (recorded in the handle when there is one).
template <typename Body>
int Guarded(orv_catalog* catalog, Body body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    if (catalog != nullptr) {
      catalog->last = ORV_E_NO_MEMORY;
      catalog->message.clear();
    }
    return ORV_E_NO_MEMORY;
  } catch (...) {
    if (catalog != nullptr) {
      catalog->last = ORV_E_INTERNAL;
      catalog->message.clear();
    }
    return ORV_E_INTERNAL;
  }
}

// The size member of a record: at least what this version knows of it.
template <typename Record>
bool Sized(const Record* record) {
  return record != nullptr && record->size >= sizeof(Record);
}

// Enters a created catalog's directory for the life of the object and
// goes back to where the process was; ok() is false when it could not go.
class InDirectory {
 public:
  explicit InDirectory(const std::string& directory);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;
  bool ok() const { return ok_; }
  unsigned long code() const { return code_; }

 private:
  std::string back_;
  bool entered_ = false;
  bool ok_ = true;
  unsigned long code_ = 0;
};

}  // namespace capi
}  // namespace orvanel

#endif  // ORVANEL_CAPI_HANDLE_H_
