// Whether a table's index holds the tag its layout gives it, in words that
// the store's check and its repair share: what the check reports about an
// index is what a repair names when it rebuilds one, so that an operator
// can hold one against the other.

#ifndef ORVANEL_XBASE_TABLE_TAG_H_
#define ORVANEL_XBASE_TABLE_TAG_H_

#include <string>
#include <vector>

#include "xbase/cdx/index_file.h"

namespace orvanel {

struct TagDifference {
  // A difference the table's next writer mends by rebuilding the index
  // with the layout's tag (a name, key or filter other than the layout's).
  // The others (several tags, another collation, a unique tag) are another
  // program's index: a writer leaves such a table alone, only a repair
  // rebuilds it, dropping what differs.
  bool writer_mends;
  std::string text;  // "its tag is named ID; the layout names it CATID"
};

// How the index `found` (as IndexFile::Open learned it, its tag read)
// differs from tag `want`: its name (as the index keeps it, upper case and
// 10 characters), key and filter (compared without regard to case and
// outer blanks), and the one tag, in machine order, not unique, that the
// store keeps. None when it holds the layout's tag.
std::vector<TagDifference> CompareTag(const IndexLayout& found, const TagDefinition& want);

// Whether two tags are the same as CompareTag compares them.
bool SameTag(const TagDefinition& a, const TagDefinition& b);

// The index findings, in the words both the check and repair use.
extern const char kIndexMissing[];  // "missing"
extern const char kIndexUnsound[];  // "not a sound compact compound index"
// An index whose tag was read and whose tree does not hold together
// (pages, links or key order), as a writer killed inside a page split
// leaves it: "its pages or their links do not hold together, as a writer
// killed inside a page split leaves them; the next writer or a repair
// rebuilds it".
extern const char kTreeTorn[];
// kIndexUnsound, naming the tags its directory lists when there are
// several (a rebuild keeps one), and followed by kTreeTorn when the tag was
// read and its tree is what failed.
std::string UnsoundWords(const IndexLayout& found);
// "tag ID has keys of 8 bytes, its key field gives 5"
std::string KeyLengthWords(const TagDefinition& tag, unsigned field_gives);
// "disagrees with the data file: " and why
std::string DisagreementWords(const std::string& why);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_TAG_H_
