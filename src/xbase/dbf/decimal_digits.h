// Decimal digits two at a time, for the formatters of every row: a number
// written from its right end takes one table lookup per pair of digits
// instead of one division per digit.

#ifndef ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_
#define ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_

namespace orvanel {

// "00" to "99", each pair of digits at twice its value.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

}  // namespace orvanel

#endif  // ORVANEL_XBASE_DBF_DECIMAL_DIGITS_H_
