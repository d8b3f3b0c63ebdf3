// How the store evaluates a tag over a table's records. The store can
// evaluate a key expression that names one of the table's N, F or C
// fields, and the filter ".NOT. DELETED()" (or none); a tag with any other
// expression cannot be maintained, and its table opens for reading only.

#ifndef ORVANEL_XBASE_TABLE_KEY_H_
#define ORVANEL_XBASE_TABLE_KEY_H_

#include <cstddef>
#include <string>
#include <vector>

#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"

namespace orvanel {

struct KeyRule {
  size_t field = 0;     // index of the key field
  bool numeric = true;  // 8-byte numeric key, or the field's text
  uint16_t key_length = 8;
  bool skip_deleted = true;  // FOR .NOT. DELETED()
};

// Whether `name` names field `f` (case-insensitive, as xBase names are;
// field names are kept upper case). Inline: a walk asks once per field.
inline bool FieldNameIs(const FieldInfo& f, const char* name) {
  for (size_t i = 0; i < sizeof(f.name); ++i) {
    unsigned c = static_cast<unsigned char>(name[i]);
    unsigned u = static_cast<unsigned char>(f.name[i]);
    if (c == u) {
      if (u == 0) return true;
      continue;
    }
    // The one difference allowed: a lower-case letter for its upper-case
    // form. Stops at name's NUL too, which matches no character of f.name.
    if (c - 'a' >= 26u || c - ('a' - 'A') != u) return false;
  }
  return name[sizeof(f.name)] == '\0';
}

// The index of the field called `name` in `fields`, or -1.
int FindFieldIndex(const std::vector<FieldInfo>& fields, const char* name);

// Evaluates `tag`'s key and filter expressions against `fields`. False when
// the store cannot evaluate them. The filter may be written in any case
// and spacing (".not. deleted( )"), or as "!DELETED()"; blanks mean none.
bool ResolveKey(const TagDefinition& tag, const std::vector<FieldInfo>& fields, KeyRule* rule);

// Whether a record belongs in the tag (the filter), and its key.
inline bool RecordIncluded(const KeyRule& rule, const char* record) {
  return !rule.skip_deleted || record[0] != '*';
}
std::string RecordKey(const KeyRule& rule, const FieldInfo& field, const char* record);
// RecordKey into out[0, rule.key_length), for a writer that forms a key
// per commit.
void WriteRecordKey(const KeyRule& rule, const FieldInfo& field, const char* record, char* out);
// Whether the record's key is the key_size bytes at `key`: RecordKey
// compared in place, without forming the key, for a reader that asks once
// per row.
bool RecordKeyIs(const KeyRule& rule, const FieldInfo& field, const char* record, const char* key,
                 size_t key_size);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_KEY_H_
