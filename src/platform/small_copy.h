// Copies of a few bytes whose count is known only at run time, such as the
// new bytes of an appended index key or a patch of a page: done with two
// overlapping loads and stores of a word instead of a call to memcpy, which
// for such lengths costs more than the copy itself.

#ifndef ORVANEL_PLATFORM_SMALL_COPY_H_
#define ORVANEL_PLATFORM_SMALL_COPY_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvanel {

inline void CopyFewBytes(void* to_bytes, const void* from_bytes, size_t n) {
  auto* to = static_cast<unsigned char*>(to_bytes);
  const auto* from = static_cast<const unsigned char*>(from_bytes);
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n > 0 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else if (n > 16) {
    std::memcpy(to, from, n);
  }
}

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_SMALL_COPY_H_
