#include "xbase/dbf/field_value.h"

#include <charconv>
#include <cstring>

#include "xbase/dbf/decimal_digits.h"

namespace orvanel {

namespace {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Field widths are one byte in the file.
const size_t kMaxWidth = 255;

// Composes [-]int[.frac] from decimal digits, rounding the fraction to
// `decimals` digits, and right-aligns it in out[0, width). `frac` may hold
// more or fewer digits than `decimals`.
bool ComposeDecimal(bool negative, const char* int_digits, size_t int_len, const char* frac,
                    size_t frac_len, size_t width, size_t decimals, char* out) {
  while (int_len > 0 && *int_digits == '0') {
    ++int_digits;
    --int_len;
  }
  // Without a chance to fit, stop early; this also bounds the buffer below
  // (a fraction needs a point and a digit before it).
  if (width > kMaxWidth || int_len > width) return false;
  if (decimals > 0 && decimals + 2 > width) return false;
  char digits[1 + 2 * kMaxWidth];
  size_t n = 0;
  digits[n++] = '0';  // room for a carry out of the top digit
  std::memcpy(digits + n, int_digits, int_len);
  n += int_len;
  for (size_t i = 0; i < decimals; ++i) digits[n++] = i < frac_len ? frac[i] : '0';
  if (frac_len > decimals && frac[decimals] >= '5') {
    size_t i = n;
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
      } else {
        ++digits[i];
        break;
      }
    }
  }
  // Integer part: digits[0, n - decimals), leading zeros dropped but one.
  size_t int_end = n - decimals;
  size_t first = 0;
  while (first + 1 < int_end && digits[first] == '0') ++first;
  bool zero = true;
  for (size_t i = first; i < n; ++i) {
    if (digits[i] != '0') zero = false;
  }
  if (zero) negative = false;  // no "-0"
  size_t text_len = (negative ? 1 : 0) + (int_end - first) + (decimals > 0 ? decimals + 1 : 0);
  if (text_len > width) return false;
  size_t pad = width - text_len;
  std::memset(out, ' ', pad);
  char* p = out + pad;
  if (negative) *p++ = '-';
  std::memcpy(p, digits + first, int_end - first);
  p += int_end - first;
  if (decimals > 0) {
    *p++ = '.';
    std::memcpy(p, digits + int_end, decimals);
  }
  return true;
}

// Decimal digits of `value`, most significant first; returns the count.
size_t DigitsOf(uint64_t value, char* buf) {
  char tmp[20];
  size_t n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) buf[i] = tmp[n - 1 - i];
  return n;
}

// Copies n bytes, K <= n <= 2K, as the first K and the last K.
template <size_t K>
inline void CopyOverlapping(const char* from, size_t n, char* to) {
  char head[K], tail[K];
  std::memcpy(head, from, K);
  std::memcpy(tail, from + n - K, K);
  std::memcpy(to, head, K);
  std::memcpy(to + n - K, tail, K);
}

}  // namespace

bool FormatWholeNumber(bool negative, uint64_t magnitude, size_t width, size_t decimals,
                       char* out) {
  if (decimals == 0) {
    if (magnitude <= UINT32_MAX) {
      return PutWholeNumber(negative, static_cast<uint32_t>(magnitude), width, out);
    }
    return PutWholeNumber(negative, magnitude, width, out);
  }
  char digits[20];
  size_t n = DigitsOf(magnitude, digits);
  return ComposeDecimal(negative, digits, n, nullptr, 0, width, decimals, out);
}

bool FormatNumberText(const char* text, size_t width, size_t decimals, char* out) {
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '\0') {
    std::memset(out, ' ', width);
    return true;
  }
  bool negative = false;
  if (*p == '-' || *p == '+') negative = (*p++ == '-');
  const char* int_digits = p;
  while (IsDigit(*p)) ++p;
  size_t int_len = static_cast<size_t>(p - int_digits);
  const char* frac = p;
  size_t frac_len = 0;
  if (*p == '.') {
    frac = ++p;
    while (IsDigit(*p)) ++p;
    frac_len = static_cast<size_t>(p - frac);
  }
  if (int_len + frac_len == 0) return false;
  while (*p == ' ') ++p;
  if (*p != '\0') return false;
  return ComposeDecimal(negative, int_digits, int_len, frac, frac_len, width, decimals, out);
}

bool FormatNumberAsCharacter(bool negative, uint64_t magnitude, size_t width, char* out) {
  char digits[21];
  size_t n = 0;
  if (negative && magnitude != 0) digits[n++] = '-';
  n += DigitsOf(magnitude, digits + n);
  if (n > width) return false;
  std::memcpy(out, digits, n);
  std::memset(out + n, ' ', width - n);
  return true;
}

size_t TextLength(const char* text, size_t width) {
  // memchr stops at the first NUL, so it never reads past a short text.
  const void* nul = std::memchr(text, '\0', width);
  return nul == nullptr ? width : static_cast<size_t>(static_cast<const char*>(nul) - text);
}

void FormatCharacter(const char* text, size_t width, char* out) {
  FormatCharacterOver(text, TextLength(text, width), width, width, out);
}

size_t FormatCharacterOver(const char* text, size_t length, size_t width, size_t blanks_from,
                           char* out) {
  const size_t n = length < width ? length : width;
  // Every row's texts are short: copied in two loads and two stores that
  // may overlap, all within the text and the field, instead of a call.
  if (n >= 16 && n <= 32) {
    CopyOverlapping<16>(text, n, out);
  } else if (n >= 8 && n < 16) {
    CopyOverlapping<8>(text, n, out);
  } else if (n >= 4 && n < 8) {
    CopyOverlapping<4>(text, n, out);
  } else if (n != 0) {  // an empty text may come without bytes at all
    std::memcpy(out, text, n);
  }
  const size_t end = blanks_from < width ? blanks_from : width;
  if (n < end) PutBlanks(end - n, out + n);
  return n;
}

namespace {

inline uint64_t Load64(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// How many bytes of field[0, width) are blanks after its last other byte.
// Wide text fields are mostly padding: it is skipped 32 bytes at a time,
// and the word where the padding starts is read, not walked back.
size_t TrailingBlanks(const char* field, size_t width) {
  const uint64_t kBlanks = 0x2020202020202020ull;
  size_t end = width;
  while (end >= 32) {
    const char* p = field + end - 32;
    if (((Load64(p) ^ kBlanks) | (Load64(p + 8) ^ kBlanks) | (Load64(p + 16) ^ kBlanks) |
         (Load64(p + 24) ^ kBlanks)) != 0)
      break;
    end -= 32;
  }
  while (end >= 8) {
    const uint64_t other = Load64(field + end - 8) ^ kBlanks;
    if (other != 0) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      // The word's last bytes are its high ones.
      return width - end + static_cast<size_t>(__builtin_clzll(other)) / 8;
#else
      break;
#endif
    }
    end -= 8;
  }
  while (end > 0 && field[end - 1] == ' ') --end;
  return width - end;
}

}  // namespace

void TrimField(const char* field, size_t width, bool numeric, size_t* begin, size_t* length) {
  const size_t end = width - TrailingBlanks(field, width);
  size_t start = 0;
  if (numeric) {
    while (start < end && field[start] == ' ') ++start;
  }
  *begin = start;
  *length = end - start;
}

bool ParseWholeNumber(const char* field, size_t width, bool* negative, uint64_t* magnitude) {
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  *negative = false;
  *magnitude = 0;
  if (i == width) return true;  // blank: 0
  if (field[i] == '-' || field[i] == '+') *negative = (field[i++] == '-');
  size_t digits = 0;
  uint64_t value = 0;
  while (i < width && IsDigit(field[i])) {
    uint64_t d = static_cast<uint64_t>(field[i] - '0');
    if (value > (UINT64_MAX - d) / 10) return false;
    value = value * 10 + d;
    ++digits;
    ++i;
  }
  if (i < width && field[i] == '.') {
    ++i;
    while (i < width && IsDigit(field[i])) {
      ++digits;
      ++i;
    }
  }
  if (digits == 0) return false;
  while (i < width && field[i] == ' ') ++i;
  if (i != width) return false;
  if (value == 0) *negative = false;
  *magnitude = value;
  return true;
}

bool IsOverflowFill(const char* field, size_t width) {
  bool star = false;
  for (size_t i = 0; i < width; ++i) {
    if (field[i] == '*') {
      star = true;
    } else if (field[i] != ' ') {
      return false;
    }
  }
  return star;
}

namespace {

// ReadWholeNumber32 for every field but the usual one: signs, points,
// more digits, the overflow fill, damage.
bool ReadOtherWholeNumber32(const char* field, size_t width, bool* negative, uint32_t* magnitude) {
  bool minus = false;
  uint64_t value = 0;
  if (!ParseWholeNumber(field, width, &minus, &value)) {
    if (!IsOverflowFill(field, width)) return false;
    minus = false;  // engines read the fill as 0
    value = 0;
  }
  const uint64_t limit = minus ? uint64_t{UINT32_MAX} / 2 + 1 : UINT32_MAX;
  if (value > limit) return false;
  *negative = minus;
  *magnitude = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool ReadWholeNumber32(const char* field, size_t width, bool* negative, uint32_t* magnitude) {
  // The usual field, read on every row of a walk: blanks, then up to nine
  // digits to its end (or nothing: blank is 0), which always fit 32 bits
  // and read as the general parser reads them. Kept apart from the rest,
  // so that nothing of it spills into this path.
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  if (width - i <= 9) {
    uint32_t value = 0;
    size_t end = i;
    for (; end < width && IsDigit(field[end]); ++end) {
      value = value * 10 + static_cast<uint32_t>(field[end] - '0');
    }
    if (end == width) {
      *negative = false;
      *magnitude = value;
      return true;
    }
  }
  return ReadOtherWholeNumber32(field, width, negative, magnitude);
}

double NumericFieldValue(const char* field, size_t width) {
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  {
    // The usual field, once per commit: blanks, then up to 15 digits to
    // its end (exact as a double), read in the same pass.
    uint64_t v = 0;
    size_t k = i;
    for (; k < width && k - i < 15 && IsDigit(field[k]); ++k) {
      v = v * 10 + static_cast<uint64_t>(field[k] - '0');
    }
    if (k == width && k > i) return static_cast<double>(v);
  }
  size_t start = i;
  if (i < width && (field[i] == '-' || field[i] == '+')) ++i;
  bool point = false;
  bool any_digit = false;
  while (i < width) {
    if (IsDigit(field[i])) {
      any_digit = true;
    } else if (field[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (!any_digit) return 0.0;
  // from_chars takes neither "+" nor a locale: skip a plus, and the C
  // locale's point is what the field holds whatever the process's locale.
  const char* first = field + start;
  if (*first == '+') ++first;
  if (!point) {
    // A whole number of up to 15 digits is exact as a double: the usual
    // key, once per commit, without the general conversion.
    bool negative = *first == '-';
    const char* digits = first + (negative ? 1 : 0);
    size_t n = static_cast<size_t>(field + i - digits);
    if (n <= 15) {
      uint64_t v = 0;
      for (size_t k = 0; k < n; ++k) v = v * 10 + static_cast<uint64_t>(digits[k] - '0');
      double d = static_cast<double>(v);
      return negative && v != 0 ? -d : d;
    }
  }
  double value = 0.0;
  std::from_chars_result r = std::from_chars(first, field + i, value);
  if (r.ec != std::errc()) return 0.0;
  if (value == 0.0) value = 0.0;  // -0 keys as 0
  return value;
}

}  // namespace orvanel
