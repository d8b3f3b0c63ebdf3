// Writing a whole number's decimal digits from its right end, for the
// formatters of every row: one table lookup per pair of digits instead of
// one division per digit, and the blanks before them without a call.

#ifndef ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_
#define ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvanel {

// "00" to "99", each pair of digits at twice its value.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// 10^0 to 10^19: a number of n digits is below 10^n. Every 64-bit number
// has fewer than 21.
inline constexpr size_t kPowersOfTen = 20;
inline constexpr uint64_t kPowerOfTen[kPowersOfTen] = {1ull,
                                                       10ull,
                                                       100ull,
                                                       1000ull,
                                                       10000ull,
                                                       100000ull,
                                                       1000000ull,
                                                       10000000ull,
                                                       100000000ull,
                                                       1000000000ull,
                                                       10000000000ull,
                                                       100000000000ull,
                                                       1000000000000ull,
                                                       10000000000000ull,
                                                       100000000000000ull,
                                                       1000000000000000ull,
                                                       10000000000000000ull,
                                                       100000000000000000ull,
                                                       1000000000000000000ull,
                                                       10000000000000000000ull};

// The digits of `v` ending just before `end`; returns where they begin.
// Called with the narrowest type that holds the number: 32-bit divisions
// by a constant cost less than 64-bit ones.
template <typename Unsigned>
inline char* PutDigits(Unsigned v, char* end) {
  char* p = end;
  for (; v >= 100; v /= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (v % 100), 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

// Blanks over out[0, width), width <= 32: two stores that may overlap,
// without a call.
inline void PutShortBlanks(size_t width, char* out) {
  static constexpr char kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  if (width >= 4 && width < 8) {
    std::memcpy(out, kBlanks, 4);
    std::memcpy(out + width - 4, kBlanks, 4);
  } else if (width >= 8 && width < 16) {
    std::memcpy(out, kBlanks, 8);
    std::memcpy(out + width - 8, kBlanks, 8);
  } else if (width >= 16) {
    std::memcpy(out, kBlanks, 16);
    std::memcpy(out + width - 16, kBlanks, 16);
  } else if (width >= 2) {
    std::memcpy(out, kBlanks, 2);
    std::memcpy(out + width - 2, kBlanks, 2);
  } else if (width == 1) {
    *out = ' ';
  }
}

// Blanks over out[0, width), of any width.
inline void PutBlanks(size_t width, char* out) {
  if (width <= 32) {
    PutShortBlanks(width, out);
  } else {
    std::memset(out, ' ', width);
  }
}

}  // namespace orvanel

#endif  // ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_
