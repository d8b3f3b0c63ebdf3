// Texts between UTF-8, which the tools speak, and UTF-16, which Windows'
// wide calls take: the tools' one conversion, on Windows alone. Buffers come
// from malloc, so that the extractor, which links none of the C++ runtime,
// uses the same code as the command.

#ifndef ORVANEL_TOOLS_FSBASE_WIN32_WIDE_TEXT_H_
#define ORVANEL_TOOLS_FSBASE_WIN32_WIDE_TEXT_H_

#include <cstddef>

namespace orvanel::fsbase {

// The `size` bytes of UTF-8 at `utf8` as UTF-16, NUL-terminated, in a
// buffer from malloc that the caller frees; its length (without the NUL)
// goes to *wide_size when that is given. Null when memory runs out or, for
// `Invalid::kRefuse`, when the bytes are not UTF-8: a path must be exact.
// `Invalid::kReplace` makes each invalid sequence U+FFFD instead, for text
// shown to a person.
enum class Invalid { kRefuse, kReplace };
wchar_t* WideFromUtf8(const char* utf8, size_t size, Invalid invalid, size_t* wide_size = nullptr);
// A NUL-terminated UTF-8 path, refused when it is not UTF-8.
wchar_t* WideFromUtf8(const char* utf8);

// The NUL-terminated UTF-16 `wide` as UTF-8 into out[0, size),
// NUL-terminated; false when it does not fit.
bool Utf8FromWide(const wchar_t* wide, char* out, size_t size);

// A path as UTF-16 for as long as the object lives; get() is null when
// the path is not UTF-8 (or memory ran out).
class WidePath {
 public:
  explicit WidePath(const char* utf8) : wide_(WideFromUtf8(utf8)) {}
  ~WidePath();
  WidePath(const WidePath&) = delete;
  WidePath& operator=(const WidePath&) = delete;

  const wchar_t* get() const { return wide_; }

 private:
  wchar_t* wide_;
};

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_WIN32_WIDE_TEXT_H_
