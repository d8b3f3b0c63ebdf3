/*
 * Turns a JSON text into a tree of JsonValue by recursive descent, in one pass. Value looks at the
 * next character to choose a reader, and Object and Array call Value again for what they hold. The
 * readers share one cursor with its line and column, and each leaves it just past what it read.
 * The first error ends the parse through BadInput, which does not return, so a caller gets a whole
 * tree or none. The JsonValue methods then serve code that walks the finished tree.
 */
#include "io/json_value.h"

#include "base/failure.h"
#include "base/printable.h"

namespace orvanel_cli {

namespace {

// Deeper nesting has no place in a description and would only spend the
// stack of this recursive reader.
constexpr size_t kMaxDepth = 256;

// A whole number's magnitude from its significant digits and the power of
// ten after them; huge past 64 bits.
void SetWhole(const std::string& digits, uint64_t zeros, JsonValue* value) {
  value->whole = true;
  if (digits.empty()) {
    value->negative = false;  // -0 is 0
    return;
  }
  // The largest 64-bit value has 20 digits, and `digits` has no leading zero, so anything longer
  // cannot fit. This also bounds the loop below.
  if (digits.size() + zeros > 20) {
    value->huge = true;
    return;
  }
  uint64_t magnitude = 0;
  for (size_t i = 0; i < digits.size() + zeros; ++i) {
    const unsigned digit = i < digits.size() ? static_cast<unsigned>(digits[i] - '0') : 0;
    // Tests for overflow before multiplying. With 1844674407370955161 read so far, a last digit 5
    // gives exactly UINT64_MAX and passes, while a 6 lowers the limit to 1844674407370955160 and
    // marks the value huge.
    if (magnitude > (UINT64_MAX - digit) / 10) {
      value->huge = true;
      return;
    }
    magnitude = magnitude * 10 + digit;
  }
  value->magnitude = magnitude;
}

class Parser {
 public:
  Parser(const std::string& text, const std::string& source) : text_(text), source_(source) {}

  JsonValue Document() {
    JsonValue value = Value(0);
    SkipBlanks();
    if (at_ < text_.size()) Bad("expected the end of the text, found " + Found());
    return value;
  }

 private:
  [[noreturn]] void Bad(const std::string& what) const {
    BadInput(source_ + ":" + std::to_string(line_) + ":" + std::to_string(column_) +
             ": malformed JSON: " + what);
  }

  // What stands at the current place, for "expected X, found Y".
  std::string Found() const {
    if (at_ >= text_.size()) return "the end of the text";
    return "'" + Printable(std::string(1, text_[at_])) + "'";
  }

  bool AtEnd() const { return at_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

  // The one place that moves the cursor, which keeps line_ and column_ in step with at_. Callers
  // make sure that a byte is left.
  void Advance() {
    const unsigned char c = static_cast<unsigned char>(text_[at_++]);
    if (c == '\n') {
      ++line_;
      column_ = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column_;  // columns count characters, not the bytes of one
    }
  }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      Advance();
    }
  }

  void Expect(char c, const char* what) {
    SkipBlanks();
    // Peek gives '\0' at the end, which a NUL byte in the text gives too; AtEnd tells the two
    // apart.
    if (Peek() != c || AtEnd()) Bad(std::string("expected ") + what + ", found " + Found());
    Advance();
  }

  JsonValue Value(size_t depth) {
    SkipBlanks();
    JsonValue value;
    value.line = line_;
    value.column = column_;
    if (AtEnd()) Bad("expected a value, found the end of the text");
    // The outermost value has depth 0, so a value inside 256 containers is still read and one
    // inside 257 is refused.
    if (depth > kMaxDepth) Bad("nested more than " + std::to_string(kMaxDepth) + " deep");
    const char c = Peek();
    if (c == '{') {
      Object(depth, &value);
    } else if (c == '[') {
      Array(depth, &value);
    } else if (c == '"') {
      value.kind = JsonValue::kString;
      value.text = String();
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      Number(&value);
    } else if (Word("true")) {
      value.kind = JsonValue::kBoolean;
      value.boolean = true;
    } else if (Word("false")) {
      // `boolean` already starts as false, just as `kind` starts as kNull for the word null.
      value.kind = JsonValue::kBoolean;
    } else if (!Word("null")) {
      Bad("expected a value, found " + Found());
    }
    return value;
  }

  // Consumes the word only on a match, so that Value can try one word after another from the same
  // place. What follows is not looked at: in "truex" the x is refused by whoever reads next.
  bool Word(const char* word) {
    const std::string w = word;
    if (text_.compare(at_, w.size(), w) != 0) return false;
    for (size_t i = 0; i < w.size(); ++i) Advance();
    return true;
  }

  // What stands between an object's braces or an array's brackets: `one`
  // reads each member or item, separated by commas, until `close`.
  template <typename One>
  void Elements(char close, const char* expected, One one) {
    Advance();
    SkipBlanks();
    if (Peek() == close && !AtEnd()) {
      Advance();
      return;
    }
    for (;;) {
      one();
      SkipBlanks();
      // After a comma another element must follow. In "[1,]" the next call of `one` meets the
      // bracket and reports that it expected a value.
      if (Peek() == ',' && !AtEnd()) {
        Advance();
        continue;
      }
      Expect(close, expected);
      return;
    }
  }

  void Object(size_t depth, JsonValue* value) {
    value->kind = JsonValue::kObject;
    Elements('}', "',' or '}'", [&] {
      SkipBlanks();
      if (Peek() != '"' || AtEnd()) Bad("expected a key in double quotes, found " + Found());
      // Noted before String moves the cursor past the key.
      const size_t key_line = line_;
      const size_t key_column = column_;
      std::string key = String();
      for (const auto& member : value->members) {
        if (member.first == key) {
          BadInput(source_ + ":" + std::to_string(key_line) + ":" + std::to_string(key_column) +
                   ": the key \"" + PrintableText(key) +
                   "\" is given twice in one object (first at " +
                   std::to_string(member.second.line) + ":" + std::to_string(member.second.column) +
                   ")");
        }
      }
      Expect(':', "':' after the key");
      JsonValue member = Value(depth + 1);
      // A member is placed where its key stands: that is where an operator
      // looks for it.
      member.line = key_line;
      member.column = key_column;
      value->members.emplace_back(std::move(key), std::move(member));
    });
  }

  void Array(size_t depth, JsonValue* value) {
    value->kind = JsonValue::kArray;
    Elements(']', "',' or ']'", [&] { value->items.push_back(Value(depth + 1)); });
  }

  // Reads exactly four digits, so the result is at most 0xFFFF. At the end of the text Peek's '\0'
  // is no digit and leads to the error.
  unsigned Hex4() {
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = Peek();
      unsigned digit;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        Bad("expected four hexadecimal digits after \\u, found " + Found());
      }
      code = code * 16 + digit;
      Advance();
    }
    return code;
  }

  // Expects a whole code point, with surrogate pairs already joined by Escape. U+00E9 takes the
  // two-byte branch and becomes C3 A9.
  static void AppendUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
      *out += static_cast<char>(code);
    } else if (code < 0x800) {
      *out += static_cast<char>(0xC0 | (code >> 6));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += static_cast<char>(0xE0 | (code >> 12));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (code >> 18));
      *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  unsigned Escape() {
    Advance();  // the backslash
    const char c = Peek();
    if (AtEnd()) Bad("a string ends inside an escape");
    // kFrom and kTo run in parallel: the letter at one index stands for the character at the same
    // index in the other.
    static const char kFrom[] = "\"\\/bfnrt";
    static const char kTo[] = "\"\\/\b\f\n\r\t";
    for (size_t i = 0; kFrom[i] != '\0'; ++i) {
      if (c == kFrom[i]) {
        Advance();
        return static_cast<unsigned char>(kTo[i]);
      }
    }
    if (c != 'u')
      Bad("expected an escape (\\\" \\\\ \\/ \\b \\f \\n \\r \\t \\uXXXX), found " + Found());
    Advance();
    unsigned code = Hex4();
    if (code >= 0xDC00 && code <= 0xDFFF) Bad("a \\u escape holds half a character");
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (!Word("\\u")) Bad("a \\u escape holds half a character");
      const unsigned low = Hex4();
      if (low < 0xDC00 || low > 0xDFFF) Bad("a \\u escape holds half a character");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    return code;
  }

  // One UTF-8 character of a string, checked to be well formed.
  void Character(std::string* out) {
    const unsigned char lead = static_cast<unsigned char>(Peek());
    // C0 and C1 could only begin overlong forms, and F5 and up would pass U+10FFFF, so they get
    // length 0 like a stray continuation byte.
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    const size_t begin = at_;
    bool sound = length != 0 && begin + length <= text_.size();
    // The mask keeps the lead's payload: five bits for two bytes, four for three, three for four.
    unsigned code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; sound && i < length; ++i) {
      const unsigned char c = static_cast<unsigned char>(text_[begin + i]);
      sound = (c & 0xC0) == 0x80;
      code = (code << 6) | (c & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: overlong forms such as E0 80 80,
    // surrogates such as ED A0 80 (U+D800), and values past U+10FFFF.
    sound = sound && !(length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) &&
            !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
    if (!sound) {
      Bad("a string holds bytes that are not UTF-8 (" + Printable(text_.substr(begin, 1)) + ")");
    }
    for (size_t i = 0; i < length; ++i) Advance();
    out->append(text_, begin, length);
  }

  std::string String() {
    Advance();  // the opening quote
    std::string out;
    for (;;) {
      if (AtEnd()) Bad("a string is not closed");
      const unsigned char c = static_cast<unsigned char>(Peek());
      if (c == '"') {
        Advance();
        return out;
      }
      // A NUL byte is caught here as well, since the end of the text was ruled out above.
      if (c < 0x20) Bad("a control character in a string must be written as an escape");
      if (c == '\\') {
        AppendUtf8(Escape(), &out);
      } else {
        Character(&out);
      }
    }
  }

  bool Digit() const { return !AtEnd() && Peek() >= '0' && Peek() <= '9'; }

  void Number(JsonValue* value) {
    value->kind = JsonValue::kNumber;
    const size_t begin = at_;
    if (Peek() == '-') {
      value->negative = true;
      Advance();
    }
    if (!Digit()) Bad("expected a digit, found " + Found());
    std::string digits;  // significant: no leading zeros
    if (Peek() == '0') {
      Advance();
      if (Digit()) Bad("a number does not start with 0 followed by digits");
    }
    while (Digit()) {
      // Zeros are dropped only until the first other digit; in 0.05 this leaves "5", while
      // `fraction` still counts both places.
      if (!digits.empty() || Peek() != '0') digits += Peek();
      Advance();
    }
    uint64_t fraction = 0;  // digits after the point
    if (Peek() == '.' && !AtEnd()) {
      Advance();
      if (!Digit()) Bad("expected a digit after the decimal point, found " + Found());
      while (Digit()) {
        if (!digits.empty() || Peek() != '0') digits += Peek();
        ++fraction;
        Advance();
      }
    }
    // The power of ten, saturated: past any number of digits a text holds,
    // its exact size no longer matters.
    constexpr int64_t kSaturated = int64_t{1} << 40;
    int64_t exponent = 0;
    if ((Peek() == 'e' || Peek() == 'E') && !AtEnd()) {
      Advance();
      bool minus = false;
      if (Peek() == '+' || Peek() == '-') {
        minus = Peek() == '-';
        Advance();
      }
      if (!Digit()) Bad("expected a digit in the exponent, found " + Found());
      while (Digit()) {
        // Once past the limit, further digits are read but not added, so `exponent` stays far
        // inside 64 bits however long it is written.
        if (exponent < kSaturated) exponent = exponent * 10 + (Peek() - '0');
        Advance();
      }
      if (minus) exponent = -exponent;
    }
    value->text = text_.substr(begin, at_ - begin);
    // Trailing zeros of the significant digits move into the exponent.
    int64_t power = exponent - static_cast<int64_t>(fraction);
    // This decides whether the value is whole. 1.50e1 has digits "150" and power 1 - 2 = -1;
    // moving one zero gives "15" and power 0, so it is 15. For 1.5 the power stays -1, and `whole`
    // keeps its default false.
    while (!digits.empty() && digits.back() == '0') {
      digits.pop_back();
      ++power;
    }
    if (digits.empty()) {
      SetWhole(digits, 0, value);
    } else if (power >= 0) {
      // Capping at 64 loses nothing, because SetWhole calls any sum over 20 digits huge: 1e400
      // arrives as "1" with 64 zeros.
      SetWhole(digits, static_cast<uint64_t>(std::min<int64_t>(power, 64)), value);
    }
  }

  // Held by reference, so both strings must outlive the Parser; ParseJson uses it up within one
  // expression.
  const std::string& text_;
  const std::string& source_;
  size_t at_ = 0;
  size_t line_ = 1;
  size_t column_ = 1;
};

}  // namespace

// Searches in order and points into `members`, so the pointer lasts only while that vector is
// unchanged. A value that is not an object has no members and gives null.
const JsonValue* JsonValue::Find(const std::string& key) const {
  for (const auto& member : members) {
    if (member.first == key) return &member.second;
  }
  return nullptr;
}

const char* JsonValue::KindName() const {
  switch (kind) {
    case kNull:
      return "null";
    case kBoolean:
      return "a boolean";
    case kNumber:
      return "a number";
    case kString:
      return "a string";
    case kArray:
      return "an array";
    case kObject:
      break;
  }
  return "an object";
}

// For an object's member this is the place of its key, not of its value.
std::string JsonValue::Position() const {
  return ":" + std::to_string(line) + ":" + std::to_string(column);
}

JsonValue ParseJson(const std::string& text, const std::string& source) {
  return Parser(text, source).Document();
}

}  // namespace orvanel_cli
