// A JSON text read as the command reads a description: strictly (RFC 8259),
// every value with the line and column it starts at, a key given twice in
// one object refused, and numbers kept as written so that one rule decides
// every number's fate:
//
//   A number stands for its exact decimal value, whatever its spelling:
//   -0, 0.0 and 0e5 are 0; 1.0, 10e-1 and 0.1e1 are 1. A value with a
//   fraction is "not a whole number"; a whole value is a count that fits
//   its field or does not, 1e400 and -1 alike (see WholeNumber below).
//
// Nothing of a parser library reaches a message: a malformed text is
// reported as FILE:LINE:COLUMN and what was expected there.
//
// Why the command reads with this and writes with nlohmann's ordered_json:
// a parser library keeps no value's line and column, lets a key given
// twice through (the last one wins), and turns a number into a double or a
// 64-bit integer, losing the exact value that the rule above decides on
// (1e400, a 30-digit identifier). Writing needs none of that, and
// ordered_json keeps the fields in the description's order.

#ifndef ORVANEL_TOOLS_ORVANEL_IO_JSON_VALUE_H_
#define ORVANEL_TOOLS_ORVANEL_IO_JSON_VALUE_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvanel_cli {

struct JsonValue {
  enum Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };
  Kind kind = kNull;
  size_t line = 1;
  size_t column = 1;

  bool boolean = false;
  // A string's UTF-8 text, or a number as it was written ("1e400").
  std::string text;
  // A number's value: whether it is whole, and then whether it is
  // negative (and not 0) and whether its magnitude passes 64 bits.
  bool whole = false;
  bool negative = false;
  bool huge = false;
  uint64_t magnitude = 0;  // when whole and not huge

  std::vector<JsonValue> items;                            // an array's
  std::vector<std::pair<std::string, JsonValue>> members;  // an object's, in order

  // The member named `key`, or null when there is none.
  const JsonValue* Find(const std::string& key) const;
  // "a number", "an object", ... for messages.
  const char* KindName() const;
  // ":LINE:COLUMN", to follow a file's name in a message.
  std::string Position() const;
};

// Parses a whole text. `source` names it in messages; bad input (Failure,
// exit 2) for malformed JSON, a string that is not UTF-8, or a key given
// twice in one object ("FILE:3:5: the key "id" is given twice in this
// object (first at 3:2)").
JsonValue ParseJson(const std::string& text, const std::string& source);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_IO_JSON_VALUE_H_
