// Key forms shared by every tag: numeric values become eight bytes whose
// unsigned byte order is the numeric order; character values are their raw
// bytes, blank padded or cut to the key length.

#include <cstring>

#include "xbase/cdx/index_file.h"

namespace orvanel {

std::string NumericKey(double value) {
  std::string key(8, '\0');
  WriteNumericKey(value, &key[0]);
  return key;
}

void WriteNumericKey(double value, char* out) {
  if (value == 0) value = 0;  // -0.0 sorts and stores as +0.0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Positive values: set the sign bit so they sort above every negative;
  // negative values: invert everything so larger magnitudes sort lower.
  if (bits >> 63) {
    bits = ~bits;
  } else {
    bits |= uint64_t{1} << 63;
  }
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<char>(bits >> (56 - 8 * i));
  }
}

std::string CharacterKey(const char* text, size_t length, uint16_t key_length) {
  std::string key(key_length, ' ');
  size_t n = length < key_length ? length : key_length;
  if (n > 0) std::memcpy(&key[0], text, n);
  return key;
}

}  // namespace orvanel
