// The text forms of xBase field values: numbers right-aligned in N
// fields, texts blank-padded in C fields, and reading both back.
//
// Writers here never store a wrong value: a number whose text does not fit
// its field is refused (false) rather than cut or filled with "*". Readers
// come in two strengths: the strict one, for handing a number to a caller,
// refuses a field that does not hold a number; the lenient one reads a
// field as xBase engines do when they build index keys.

#ifndef ORVANEL_XBASE_DBF_FIELD_VALUE_H_
#define ORVANEL_XBASE_DBF_FIELD_VALUE_H_

#include <cstddef>
#include <cstdint>

#include "xbase/dbf/decimal_digits.h"

namespace orvanel {

// Writes the whole number (-magnitude if `negative`) into out[0, width) as
// an N field with `decimals` decimals: right-aligned, leading blanks.
// False, out untouched, when the text does not fit.
bool FormatWholeNumber(bool negative, uint64_t magnitude, size_t width, size_t decimals, char* out);

// FormatWholeNumber without decimals: inline (below), as every row writes
// a few. Called with the narrowest type that holds the magnitude.
template <typename Unsigned>
inline bool PutWholeNumber(bool negative, Unsigned magnitude, size_t width, char* out);

// Writes a number given as text ([blanks][+|-]digits[.digits][blanks])
// into an N field, rounded half away from zero to `decimals`. A text of
// blanks only gives the blank field. False, out untouched, when the text
// is not such a number or does not fit.
bool FormatNumberText(const char* text, size_t width, size_t decimals, char* out);

// Writes the whole number left-aligned and blank-padded, as a C field holds
// a text. False, out untouched, when it does not fit.
bool FormatNumberAsCharacter(bool negative, uint64_t magnitude, size_t width, char* out);

// Copies text (up to its NUL) into out[0, width), cut to the width and
// blank-padded.
void FormatCharacter(const char* text, size_t width, char* out);
// The same for a text of `length` bytes, which need not end in a NUL, into
// a field whose bytes from `blanks_from` on are blanks already, which are
// not written again. Returns how many of the field's first bytes may now
// be other than blanks.
size_t FormatCharacterOver(const char* text, size_t length, size_t width, size_t blanks_from,
                           char* out);
// The length of text up to its NUL, at most `width`; the text is not read
// past either.
size_t TextLength(const char* text, size_t width);

// The field's bytes without padding blanks: trailing blanks always, leading
// blanks too for a numeric field (which is right-aligned).
void TrimField(const char* field, size_t width, bool numeric, size_t* begin, size_t* length);

// Strict reading of a numeric text: blanks only (0), or
// [blanks][+|-]digits[.digits][blanks]. The whole part is returned (the
// fraction is dropped). False for any other text and for a whole part
// beyond 64 bits.
bool ParseWholeNumber(const char* field, size_t width, bool* negative, uint64_t* magnitude);

// Whether the field holds "*" fill (with or without blanks): what xBase
// writers store when a number overflows its field.
bool IsOverflowFill(const char* field, size_t width);

// A number field as the catalog reads it, in 32 bits on every platform:
// blanks and "*" fill are 0; otherwise ParseWholeNumber's grammar, with a
// whole part up to 4 294 967 295, or down to -2 147 483 648 when negative.
// False for anything else, which a reader reports as damage.
bool ReadWholeNumber32(const char* field, size_t width, bool* negative, uint32_t* magnitude);

// A number ReadWholeNumber32 read, as every reader hands it out in an
// unsigned T of 32 bits or more: a negative one as the two's complement of
// the signed value, as a C cast of it gives (-1 is 0xFFFFFFFF in 32 bits,
// every bit set in 64).
template <typename T>
constexpr T WholeNumberValue(bool negative, uint32_t magnitude) {
  return negative ? static_cast<T>(0) - static_cast<T>(magnitude) : static_cast<T>(magnitude);
}

// Lenient reading, as an engine evaluates a numeric field for its index:
// leading blanks skipped, an optional sign, digits and one point, stopping
// at the first other byte. Nothing readable (blank, "*****") gives 0.
double NumericFieldValue(const char* field, size_t width);

template <typename Unsigned>
inline bool PutWholeNumber(bool negative, Unsigned magnitude, size_t width, char* out) {
  // Blanks, then the digits straight into their place from the right, once
  // the number is known to fit.
  const bool minus = negative && magnitude != 0;  // no "-0"
  if (width <= (minus ? 1u : 0u)) return false;
  const size_t room = width - (minus ? 1 : 0);
  if (room < kPowersOfTen && magnitude >= kPowerOfTen[room]) return false;
  PutBlanks(width, out);
  char* p = PutDigits(magnitude, out + width);
  if (minus) p[-1] = '-';
  return true;
}

}  // namespace orvanel

#endif  // ORVANEL_XBASE_DBF_FIELD_VALUE_H_
