// How many blocks the global operator new has handed out and operator
// delete not yet taken back, for tests that check that objects release
// what they hold exactly once in any build, not only under the sanitizers:
// a leak leaves the count above where it started, a double release below.
//
// Including this header replaces the global operators of the whole suite
// with counting ones, so it goes into one file of a suite, and only of a
// suite that wants it (the support library would give it to every suite).
// Under AddressSanitizer they are left out, for its own operators check
// more (and report a leak at exit); Counted() then says false and a test
// relies on the sanitizer instead.

#ifndef ORVANEL_TESTS_SUPPORT_LIVE_ALLOCATIONS_H_
#define ORVANEL_TESTS_SUPPORT_LIVE_ALLOCATIONS_H_

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// A suite may define ORVANEL_TEST_COUNTS_ALLOCATIONS 0 first to keep the
// standard operators (where the code it checks allocates with operators of
// its own, which a count here would not see).
#ifndef ORVANEL_TEST_COUNTS_ALLOCATIONS
#if defined(__SANITIZE_ADDRESS__)
#define ORVANEL_TEST_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANEL_TEST_COUNTS_ALLOCATIONS 0
#endif
#endif
#endif
#ifndef ORVANEL_TEST_COUNTS_ALLOCATIONS
#define ORVANEL_TEST_COUNTS_ALLOCATIONS 1
#endif

namespace orvanel_test {

inline std::atomic<int64_t> live_allocations{0};

// Whether this build counts the allocations (it does but under ASan).
inline bool Counted() { return ORVANEL_TEST_COUNTS_ALLOCATIONS != 0; }

// Blocks allocated through the global operator new and not yet deleted.
inline int64_t LiveAllocations() { return live_allocations.load(); }

}  // namespace orvanel_test

#if ORVANEL_TEST_COUNTS_ALLOCATIONS

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  orvanel_test::live_allocations.fetch_add(1);
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) orvanel_test::live_allocations.fetch_add(1);
  return p;
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  orvanel_test::live_allocations.fetch_sub(1);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

#endif

#endif  // ORVANEL_TESTS_SUPPORT_LIVE_ALLOCATIONS_H_
