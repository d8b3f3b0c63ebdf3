// The definition a table is created from: its fields, in file order, and
// its one tag. Every refusal is remembered until Reset, so that the
// CreateTable that follows a refused AddField or AddTag fails too (its
// caller looks only at CreateTable's result).

#ifndef ORVANEL_XBASE_TABLE_DEFINITION_H_
#define ORVANEL_XBASE_TABLE_DEFINITION_H_

#include <vector>

#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"

namespace orvanel {

// Field widths the store writes.
const unsigned kMaxNumericWidth = 20;
const unsigned kMaxCharacterWidth = 254;

class TableDefinition {
 public:
  void Reset();

  // A field: name of 1..10 letters, digits and "_" starting with a letter,
  // not already defined (names compare case-insensitively); type "N"
  // (width 1..20; decimals 0, or up to width - 2 to leave room for the
  // point and a digit) or "C" (width 1..254, decimals 0).
  bool AddField(const char* name, const char* type, unsigned width, unsigned decimals);

  // The tag: a name of letters, digits and "_"; a key expression naming a
  // defined N or C field; a filter the store can evaluate (see
  // ResolveKey); both reserved ints 0. Replaces an earlier tag.
  bool AddTag(const char* name, const char* key, const char* filter, int reserved1, int reserved2);

  // Fields defined, a tag defined, nothing refused since Reset.
  bool complete() const { return !refused_ && has_tag_ && !fields_.empty(); }
  bool has_tag() const { return has_tag_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  const TagDefinition& tag() const { return tag_; }

 private:
  std::vector<FieldInfo> fields_;
  TagDefinition tag_;
  bool has_tag_ = false;
  bool refused_ = false;
};

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_DEFINITION_H_
