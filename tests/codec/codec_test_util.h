// What the codec tests share: reading the byte form out of a text, and
// building texts by hand.

#ifndef ORVANEL_TESTS_CODEC_CODEC_TEST_UTIL_H_
#define ORVANEL_TESTS_CODEC_CODEC_TEST_UTIL_H_

#include <array>
#include <cstdio>
#include <string>

#include "codec/protocol_address_codec.h"

namespace orvanel_test {

using Text = std::array<unsigned char, 18>;
using Bytes = std::array<unsigned char, 9>;

// The nine bytes that a well-formed text spreads over its 18 characters.
inline Bytes BytesOf(const Text& text) {
  Bytes bytes{};
  for (int j = 0; j < 9; ++j)
    bytes[j] = static_cast<unsigned char>((text[2 * j] & 0xF0) | (text[2 * j + 1] - 1));
  return bytes;
}

// The well-formed text of eight slot bytes, closed by their check byte.
inline Text TextOf(const std::array<unsigned char, 8>& slots) {
  Bytes bytes{};
  unsigned char check = orvanel::kProtocolAddressCheckConstant;
  for (int j = 0; j < 8; ++j) {
    bytes[j] = slots[j];
    check ^= slots[j];
  }
  bytes[8] = check;
  Text text{};
  for (int j = 0; j < 9; ++j) {
    text[2 * j] = static_cast<unsigned char>((bytes[j] & 0xF0) | 0x01);
    text[2 * j + 1] = static_cast<unsigned char>((bytes[j] & 0x0F) + 1);
  }
  return text;
}

inline Text Encode(unsigned long address, unsigned long free) {
  Text text{};
  orvanel::EncodeProtocolAddressToCatalog(address, free, reinterpret_cast<char*>(text.data()));
  return text;
}

inline std::string Hex(const unsigned char* bytes, size_t count) {
  std::string out;
  char two[4];
  for (size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, "%02X ", bytes[i]);
    out += two;
  }
  return out;
}

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CODEC_CODEC_TEST_UTIL_H_
