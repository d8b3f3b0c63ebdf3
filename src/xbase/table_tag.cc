/*
 * Compares the tag read from an index file with the tag its table should have, and phrases what is
 * wrong with an index. Names and expressions are normalised before they are compared, while the
 * messages mostly quote the index's own spelling. The results are sentence fragments without a
 * final stop, because TakeOver sets them in parentheses after "rebuilt the index". Nothing here
 * touches a file or keeps state.
 */
#include "xbase/table_tag.h"

#include <cctype>

namespace orvanel {

namespace {

const size_t kTagNameLength = 10;

std::string Upper(std::string text) {
  // toupper is undefined for negative values other than EOF, so a char above 127 must pass through
  // unsigned char first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// An expression as the engines compare it: case and outer blanks aside.
std::string Expression(const std::string& text) {
  const size_t begin = text.find_first_not_of(' ');
  // A filter of blanks alone thus equals an empty one.
  if (begin == std::string::npos) return "";
  // For " id " begin is 1 and the last non-blank is 2, so two characters remain: "ID". Inner
  // blanks still count: "A + B" differs from "A+B".
  return Upper(text.substr(begin, text.find_last_not_of(' ') - begin + 1));
}

// Names that differ only after the tenth character come out equal.
std::string StoredName(const std::string& name) { return Upper(name).substr(0, kTagNameLength); }

std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

const char kIndexMissing[] = "missing";
const char kIndexUnsound[] = "not a sound compact compound index";
const char kTreeTorn[] =
    "its pages or their links do not hold together, as a writer killed inside a page split "
    "leaves them; the next writer or a repair rebuilds it";

std::string UnsoundWords(const IndexLayout& found) {
  std::string text = kIndexUnsound;
  if (found.tag_count > 1) {
    text += " (its directory lists " + std::to_string(found.tag_count) +
            " tags: " + NameList(found.tag_names) + ")";
  }
  if (found.tag_read) text += std::string(": ") + kTreeTorn;
  return text;
}

bool SameTag(const TagDefinition& a, const TagDefinition& b) {
  return StoredName(a.name) == StoredName(b.name) && Expression(a.key) == Expression(b.key) &&
         Expression(a.filter) == Expression(b.filter);
}

std::vector<TagDifference> CompareTag(const IndexLayout& found, const TagDefinition& want) {
  std::vector<TagDifference> out;
  const std::string want_name = StoredName(want.name);
  // No early return follows, so one index can yield several differences.
  if (found.tag_count != 1) {
    std::vector<std::string> dropped;
    for (const std::string& name : found.tag_names) {
      if (StoredName(name) != want_name) dropped.push_back(name);
    }
    out.push_back({false, "holds " + std::to_string(found.tag_count) + " tags (" +
                              NameList(found.tag_names) + "); the layout has one, " + want_name +
                              ", and a rebuild drops " + NameList(dropped)});
  }
  const TagDefinition& tag = found.tag;
  if (StoredName(tag.name) != want_name) {
    out.push_back({true, "its tag is named " + tag.name + "; the layout names it " + want_name});
  }
  if (Expression(tag.key) != Expression(want.key)) {
    out.push_back({true, "its tag is keyed on " + tag.key + "; the layout keys it on " + want.key});
  }
  if (Expression(tag.filter) != Expression(want.filter)) {
    out.push_back({true, "its tag has the filter \"" + tag.filter + "\"; the layout has \"" +
                             want.filter + "\""});
  }
  // False here and for uniqueness makes ChooseTag refuse the table unless it is repairing.
  if (!found.machine_order) {
    out.push_back({false, "its tag is in another collation; the layout's is in machine order"});
  }
  if (found.unique) out.push_back({false, "its tag is unique; the layout's is not"});
  return out;
}

// Doesn't compare the lengths itself; JudgeIndex calls it once they differ.
std::string KeyLengthWords(const TagDefinition& tag, unsigned field_gives) {
  return "tag " + tag.name + " has keys of " + std::to_string(tag.key_length) +
         " bytes, its key field gives " + std::to_string(field_gives);
}

std::string DisagreementWords(const std::string& why) {
  return "disagrees with the data file: " + why;
}

}  // namespace orvanel
