/*
 * A claim inserts a file's volume and index pair into one process-wide set and a release erases
 * it, both under one mutex; the wait limit is a separate atomic that needs no lock.
 */
#include "platform/writer_registry.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "platform/file.h"

namespace orvanel {

namespace {

// Table objects of one process may live in different threads.
std::mutex registry_mutex;
std::set<std::pair<uint64_t, uint64_t>>& Held() {
  // Never deleted, so a release made from a static destructor at exit still finds the set.
  static std::set<std::pair<uint64_t, uint64_t>>* held =
      new std::set<std::pair<uint64_t, uint64_t>>;
  return *held;
}

std::atomic<unsigned> exclusive_wait{2000};

}  // namespace

bool ClaimWriter(const FileIdentity& id) {
  std::lock_guard<std::mutex> hold(registry_mutex);
  // Test and insert are one step under the lock: of two threads claiming the same file, one gets
  // true.
  return Held().insert({id.volume, id.file}).second;
}

void ReleaseWriter(const FileIdentity& id) {
  std::lock_guard<std::mutex> hold(registry_mutex);
  Held().erase({id.volume, id.file});
}

bool WriterHeldHere(const FileIdentity& id) {
  std::lock_guard<std::mutex> hold(registry_mutex);
  return Held().count({id.volume, id.file}) != 0;
}

unsigned ExclusiveWaitMilliseconds() { return exclusive_wait.load(); }

void File::SetExclusiveWait(unsigned milliseconds) { exclusive_wait.store(milliseconds); }

}  // namespace orvanel
