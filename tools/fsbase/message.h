// Error messages for the user, built in a fixed buffer.
//
// The extractor is appended to every package a receiver downloads, and in a
// static Windows build the standard library's strings alone would more than
// double its size (they bring exceptions, locales and threads with them). So
// the code it shares with the other tools reports errors through this
// instead. A message that outgrows the buffer is cut, never overrun.

#ifndef ORVANEL_TOOLS_FSBASE_MESSAGE_H_
#define ORVANEL_TOOLS_FSBASE_MESSAGE_H_

#include <cstddef>
#include <cstdint>

namespace orvanel::fsbase {

// Bytes that need not end with a NUL, such as a name inside an archive:
// shown with every byte outside printable ASCII as "\xNN". Texts given as
// C strings have only their control characters so escaped.
struct Piece {
  const char* data;
  size_t size;
};

class Message {
 public:
  Message() { text_[0] = '\0'; }

  // Starts the message over; returns *this for chaining with <<.
  Message& Set() {
    len_ = 0;
    text_[0] = '\0';
    return *this;
  }
  Message& operator<<(const char* s);
  Message& operator<<(Piece p);
  Message& operator<<(uint64_t n);

  const char* c_str() const { return text_; }
  bool empty() const { return len_ == 0; }

 private:
  void Append(const char* s, size_t n);
  void AppendShown(const char* s, size_t n, bool all);

  static constexpr size_t kCapacity = 1024;
  char text_[kCapacity];
  size_t len_ = 0;
};

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_MESSAGE_H_
