/*
 * Builds up a table's fields and single tag one call at a time, checking each before it is kept. A
 * refused call leaves fields_ and tag_ as they were but sets refused_, which holds complete() at
 * false until Reset. Fields must come before the tag, since AddTag resolves its key against the
 * fields added so far.
 */
#include "xbase/table_definition.h"

#include <cstring>

#include "xbase/table_key.h"

namespace orvanel {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// The length test runs only on a character that is present, so with max_length 10 a tenth
// character passes and an eleventh is refused.
bool ValidName(const char* name, size_t max_length) {
  if (name == nullptr || !IsLetter(name[0])) return false;
  size_t n = 0;
  for (; name[n] != '\0'; ++n) {
    if (n >= max_length || !IsNameChar(name[n])) return false;
  }
  return true;
}

}  // namespace

void TableDefinition::Reset() {
  fields_.clear();
  tag_ = TagDefinition();
  has_tag_ = false;
  refused_ = false;
}

bool TableDefinition::AddField(const char* name, const char* type, unsigned width,
                               unsigned decimals) {
  // The order matters: the name is known to be non-null and well formed before FindFieldIndex
  // reads it.
  bool ok = ValidName(name, 10) && type != nullptr && type[0] != '\0' && type[1] == '\0' &&
            FindFieldIndex(fields_, name) < 0;
  char t = ok ? type[0] : '\0';
  if (t == 'n') t = 'N';
  if (t == 'c') t = 'C';
  if (t == 'N') {
    ok = ok && width >= 1 && width <= kMaxNumericWidth && (decimals == 0 || decimals + 2 <= width);
  } else if (t == 'C') {
    ok = ok && width >= 1 && width <= kMaxCharacterWidth && decimals == 0;
  } else {
    ok = false;
  }
  if (!ok) {
    refused_ = true;
    return false;
  }
  FieldInfo f;
  // Upper case, as the file keeps it and as field lookups expect it.
  for (size_t i = 0; name[i] != '\0'; ++i) {
    char c = name[i];
    f.name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  f.type = t;
  f.width = static_cast<uint8_t>(width);
  f.decimals = static_cast<uint8_t>(decimals);
  fields_.push_back(f);
  return true;
}

bool TableDefinition::AddTag(const char* name, const char* key, const char* filter, int reserved1,
                             int reserved2) {
  TagDefinition tag;
  KeyRule rule;
  bool ok = ValidName(name, 255) && key != nullptr && reserved1 == 0 && reserved2 == 0;
  if (ok) {
    tag.name = name;
    tag.key = key;
    tag.filter = filter != nullptr ? filter : "";
    ok = ResolveKey(tag, fields_, &rule);
  }
  if (!ok) {
    refused_ = true;
    return false;
  }
  // Both follow from the key field: an N field gives a key of 8 bytes, a C field of width 12 one
  // of 12.
  tag.numeric = rule.numeric;
  tag.key_length = rule.key_length;
  tag_ = tag;
  has_tag_ = true;
  return true;
}

}  // namespace orvanel
