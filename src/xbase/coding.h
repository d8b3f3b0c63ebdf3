// Fixed-width integers in byte buffers, the one place the table store
// spells out byte order: the data file's header and descriptors are
// little-endian, an index's headers and leaf entries too, while interior
// index entries keep their record numbers and child pages big-endian (and
// the index's change counter is big-endian). Each function reads or writes
// exactly the bytes named, whatever the host's own order.

#ifndef ORVANEL_XBASE_CODING_H_
#define ORVANEL_XBASE_CODING_H_

#include <cstdint>
#include <cstring>

namespace orvanel {

inline uint32_t LoadLe16(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}
inline uint32_t LoadLe32(const uint8_t* p) { return LoadLe16(p) | (LoadLe16(p + 2) << 16); }
inline uint32_t LoadBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  StoreLe16(p, v);
  StoreLe16(p + 2, v >> 16);
}
inline void StoreBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Eight bytes as one big-endian number.
inline uint64_t LoadBe64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return __builtin_bswap64(v);
#else
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
#endif
}

}  // namespace orvanel

#endif  // ORVANEL_XBASE_CODING_H_
