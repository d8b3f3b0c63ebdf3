// Fixed-width little-endian integers in byte buffers, the one place the
// tools spell out byte order (the zip format's headers and records are
// little-endian throughout). Each function reads or writes exactly the
// bytes named, whatever the host's own order.

#ifndef ORVANEL_TOOLS_FSBASE_CODING_H_
#define ORVANEL_TOOLS_FSBASE_CODING_H_

#include <cstdint>

namespace orvanel::fsbase {

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Set16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Set32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_CODING_H_
