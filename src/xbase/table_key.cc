/*
 * Turns a tag's key and filter text into a KeyRule and applies that rule to raw records.
 * ResolveKey runs first; its rule then drives WriteRecordKey, which RecordKey wraps, and
 * RecordKeyIs, which has to accept the same bytes WriteRecordKey would produce. A change to the
 * cutting, padding or numeric form in one must be made in the other.
 */
#include "xbase/table_key.h"

#include <cstring>

#include "xbase/dbf/field_value.h"

namespace orvanel {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `text` upper case with all white space removed.
std::string Squeezed(const std::string& text) {
  // Inner spaces go too, so ".not. deleted( )" becomes ".NOT.DELETED()" and meets the literal in
  // ResolveKey.
  std::string out;
  for (char c : text) {
    if (!IsSpace(c)) out += Upper(c);
  }
  return out;
}

std::string Trimmed(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsSpace(text[b])) ++b;
  while (e > b && IsSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

}  // namespace

int FindFieldIndex(const std::vector<FieldInfo>& fields, const char* name) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (FieldNameIs(fields[i], name)) return static_cast<int>(i);
  }
  return -1;
}

bool ResolveKey(const TagDefinition& tag, const std::vector<FieldInfo>& fields, KeyRule* rule) {
  std::string key = Trimmed(tag.key);
  // An embedded NUL would end c_str() early, and a key such as NAME, NUL, X would pass for the
  // field NAME.
  if (key.empty() || key.find('\0') != std::string::npos) return false;
  int index = FindFieldIndex(fields, key.c_str());
  if (index < 0) return false;
  const FieldInfo& f = fields[static_cast<size_t>(index)];
  std::string filter = Squeezed(tag.filter);
  if (filter == ".NOT.DELETED()" || filter == "!DELETED()") {
    // Written before the field's type is checked, so a false return can leave the rule partly
    // changed; use it only after true.
    rule->skip_deleted = true;
  } else if (filter.empty()) {
    rule->skip_deleted = false;
  } else {
    return false;
  }
  rule->field = static_cast<size_t>(index);
  if (f.type == 'N' || f.type == 'F') {
    rule->numeric = true;
    rule->key_length = 8;
  } else if (f.type == 'C') {
    rule->numeric = false;
    rule->key_length = f.width;
  } else {
    return false;
  }
  return true;
}

std::string RecordKey(const KeyRule& rule, const FieldInfo& field, const char* record) {
  std::string key(rule.key_length, '\0');
  WriteRecordKey(rule, field, record, &key[0]);
  return key;
}

void WriteRecordKey(const KeyRule& rule, const FieldInfo& field, const char* record, char* out) {
  const char* text = record + field.offset;
  if (rule.numeric) {
    WriteNumericKey(NumericFieldValue(text, field.width), out);
    return;
  }
  // The text cut to the key's length, then blanks to fill it.
  const size_t n = field.width < rule.key_length ? field.width : rule.key_length;
  // With key_length 6, a field of width 4 gives its 4 bytes and 2 blanks, and one of width 10
  // gives its first 6.
  std::memcpy(out, text, n);
  std::memset(out + n, ' ', rule.key_length - n);
}

bool RecordKeyIs(const KeyRule& rule, const FieldInfo& field, const char* record, const char* key,
                 size_t key_size) {
  if (key_size != rule.key_length) return false;
  const char* text = record + field.offset;
  if (rule.numeric) {
    char formed[8];
    WriteNumericKey(NumericFieldValue(text, field.width), formed);
    return std::memcmp(formed, key, sizeof formed) == 0;
  }
  // The text cut to the key's length, then blanks to fill it.
  const size_t n = field.width < key_size ? field.width : key_size;
  if (std::memcmp(text, key, n) != 0) return false;
  // Past the field's own text the stored key must hold only blanks, the padding WriteRecordKey
  // adds.
  for (size_t i = n; i < key_size; ++i) {
    if (key[i] != ' ') return false;
  }
  return true;
}

}  // namespace orvanel
