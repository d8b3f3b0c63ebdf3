#include "fsbase/message.h"

#include <cstring>

namespace orvanel::fsbase {

void Message::Append(const char* s, size_t n) {
  const size_t room = kCapacity - 1 - len_;
  if (n > room) n = room;
  std::memcpy(text_ + len_, s, n);
  len_ += n;
  text_[len_] = '\0';
}

// A byte that would not print goes in as "\xNN", so that a message reaches
// the terminal as it was meant: `all` escapes every byte outside printable
// ASCII (a name from an archive), else only control characters (a path or
// a system's text, which may be UTF-8).
void Message::AppendShown(const char* s, size_t n, bool all) {
  static const char kHex[] = "0123456789abcdef";
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if ((c >= 0x20 && c < 0x7F) || (!all && c >= 0x80)) {
      Append(s + i, 1);
    } else {
      const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      Append(escape, 4);
    }
  }
}

Message& Message::operator<<(const char* s) {
  AppendShown(s, std::strlen(s), false);
  return *this;
}

Message& Message::operator<<(Piece p) {
  // Names from archives are shown up to their first NUL, which our name
  // checks refuse anyway.
  const void* nul = std::memchr(p.data, '\0', p.size);
  AppendShown(p.data, nul ? static_cast<const char*>(nul) - p.data : p.size, true);
  return *this;
}

Message& Message::operator<<(uint64_t n) {
  char digits[24];
  size_t i = sizeof digits;
  do {
    digits[--i] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  Append(digits + i, sizeof digits - i);
  return *this;
}

}  // namespace orvanel::fsbase
