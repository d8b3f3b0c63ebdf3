/*
 * Turns bytes into base64 text and back, three bytes to four characters through a 24-bit group
 * whose highest byte comes first. The encoder pads the last group when the bytes run out. The
 * decoder starts from the byte count its caller expects, which fixes the text's length and the
 * places of "=" before a character is read.
 */
#include "signing/base64.h"

namespace orvanel_cli {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64Encode(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Bytes past the end count as zero: the single byte 0x4D makes the group 0x4D0000 and the text
    // "TQ==".
    uint32_t group = static_cast<uint32_t>(data[i]) << 16;
    if (i + 1 < size) group |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (i + 2 < size) group |= data[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += i + 1 < size ? kAlphabet[(group >> 6) & 63] : '=';
    text += i + 2 < size ? kAlphabet[group & 63] : '=';
  }
  return text;
}

bool Base64DecodeExactly(const std::string& text, uint8_t* out, size_t size) {
  if (text.size() != (size + 2) / 3 * 4) return false;
  // 32 bytes need one "=" in 44 characters, 64 bytes two in 88, 42 bytes none in 56.
  const size_t padding = (3 - size % 3) % 3;
  size_t written = 0;
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      const bool pad_place = last && j >= 4 - padding;
      if (pad_place) {
        if (c != '=') return false;
        group <<= 6;
        continue;
      }
      // "=" has no value here, so padding before its place is refused too.
      const int value = ValueOf(c);
      if (value < 0) return false;
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    const uint8_t bytes[3] = {static_cast<uint8_t>(group >> 16), static_cast<uint8_t>(group >> 8),
                              static_cast<uint8_t>(group)};
    // With two "=" one byte is kept: "TR==" leaves 0x10 in bytes[1] and is refused.
    const size_t take = last ? 3 - padding : 3;
    // Bits below the last whole byte must be zero: otherwise two texts
    // would decode to the same bytes.
    for (size_t k = take; k < 3; ++k) {
      if (bytes[k] != 0) return false;
    }
    for (size_t k = 0; k < take; ++k) out[written++] = bytes[k];
  }
  return written == size;
}

}  // namespace orvanel_cli
