#include "zipfmt/message.h"

#include <cstring>

namespace orvanel::zip {

void Message::Append(const char* s, size_t n) {
  const size_t room = kCapacity - 1 - len_;
  if (n > room) n = room;
  std::memcpy(text_ + len_, s, n);
  len_ += n;
  text_[len_] = '\0';
}

Message& Message::operator<<(const char* s) {
  Append(s, std::strlen(s));
  return *this;
}

Message& Message::operator<<(Piece p) {
  // Names from archives are shown up to their first NUL, which our name
  // checks refuse anyway.
  const void* nul = std::memchr(p.data, '\0', p.size);
  Append(p.data, nul ? static_cast<const char*>(nul) - p.data : p.size);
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

}  // namespace orvanel::zip
