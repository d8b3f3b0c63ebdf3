/*
 * Converts text with Windows' own calls, once to measure and once to fill a malloc buffer, and
 * reports failure by null or false.
 */
#include "fsbase/win32/wide_text.h"

#include <windows.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace orvanel::fsbase {

wchar_t* WideFromUtf8(const char* utf8, size_t size, Invalid invalid, size_t* wide_size) {
  // The Windows call takes its length as an int, so a larger size is refused before the casts
  // below.
  if (size >= static_cast<size_t>(INT_MAX)) return nullptr;
  const DWORD flags = invalid == Invalid::kRefuse ? MB_ERR_INVALID_CHARS : 0;
  // The call fails on a length of 0, so an empty text skips it and still gets a buffer holding
  // just the NUL.
  const int n =
      size == 0 ? 0 : MultiByteToWideChar(CP_UTF8, flags, utf8, static_cast<int>(size), nullptr, 0);
  if (n < 0 || (n == 0 && size != 0)) return nullptr;
  wchar_t* wide =
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * (static_cast<size_t>(n) + 1)));
  if (wide == nullptr) return nullptr;
  if (n != 0 && MultiByteToWideChar(CP_UTF8, flags, utf8, static_cast<int>(size), wide, n) != n) {
    std::free(wide);
    return nullptr;
  }
  wide[n] = L'\0';
  if (wide_size != nullptr) *wide_size = static_cast<size_t>(n);
  return wide;
}

wchar_t* WideFromUtf8(const char* utf8) {
  return WideFromUtf8(utf8, std::strlen(utf8), Invalid::kRefuse);
}

bool Utf8FromWide(const wchar_t* wide, char* out, size_t size) {
  const int limit = size < static_cast<size_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX;
  // The length -1 makes the call convert the NUL as well, so "abc" needs 4 bytes in out.
  return WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, limit, nullptr, nullptr) > 0;
}

WidePath::~WidePath() { std::free(wide_); }

}  // namespace orvanel::fsbase
