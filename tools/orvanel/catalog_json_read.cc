// Reading a description: every value is checked against what its record
// and its table field can hold before anything is written, so that a bad
// description never leaves half a catalog behind.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "address_text.h"
#include "catalog_json.h"
#include "failure.h"
#include "printable.h"

namespace orvanel_cli {

namespace {

using nlohmann::json;

// The kinds are tested one by one and an object is what remains.
const char* TypeName(const json& value) {
  if (value.is_null()) return "null";
  if (value.is_boolean()) return "a boolean";
  if (value.is_number()) return "a number";
  if (value.is_string()) return "a string";
  if (value.is_array()) return "an array";
  return "an object";
}

// One object of the description, with the words that name it in messages.
class Record {
 public:
  // Holds a reference to the object, so the parsed tree must outlive the Record. A key outside
  // `fields` is refused, so a misspelt optional field cannot quietly leave its default in force:
  // "linktype" is an error, not a link type of 1.
  Record(const json& object, const std::string& where, std::vector<const char*> fields)
      : object_(object), where_(where) {
    // Must come before the loop: the elements of an array have no keys, and item.key() would throw
    // for them.
    if (!object.is_object()) Bad("expected an object, found " + std::string(TypeName(object)));
    for (auto item = object.begin(); item != object.end(); ++item) {
      bool known = false;
      for (const char* field : fields) known = known || item.key() == field;
      if (!known) Bad("unknown field \"" + item.key() + "\"");
    }
  }

  // Once the identifier is known, messages name the record by it too.
  void Identify(uint32_t id) { where_ += " (id " + std::to_string(id) + ")"; }
  const std::string& where() const { return where_; }

  // A field set to null counts as present, so it meets the type checks below and is refused rather
  // than given its default.
  bool Has(const char* field) const { return object_.contains(field); }

  // A null `fallback` makes the field required. A fallback is returned as it is, without the check
  // against `max`.
  uint32_t Number(const char* field, uint32_t max, const uint32_t* fallback) const {
    if (!Has(field)) {
      if (fallback == nullptr) Bad("field \"" + std::string(field) + "\" is missing");
      return *fallback;
    }
    return NumberValue(object_[field], "field \"" + std::string(field) + "\"", max);
  }

  // The parser stores a whole number without a minus sign as unsigned, and is_number_integer is
  // true of those too, so the unsigned test has to come first. The second test then sees only
  // numbers written with a minus. 5 can be accepted, -5 does not fit, and 5.0 is a float, refused
  // although its value is whole.
  uint32_t NumberValue(const json& value, const std::string& what, uint32_t max) const {
    if (value.is_number_unsigned()) {
      uint64_t number = value.get<uint64_t>();
      // Compared in 64 bits, before the cast: 4294967296 would become 0 if narrowed first.
      if (number > max)
        Bad(what + ": " + std::to_string(number) + " does not fit (0 to " + std::to_string(max) +
            ")");
      return static_cast<uint32_t>(number);
    }
    if (value.is_number_integer()) {
      Bad(what + ": " + value.dump() + " does not fit (0 to " + std::to_string(max) + ")");
    }
    if (value.is_number_float()) {
      Bad(what + ": " + value.dump() + " is not a whole number (0 to " + std::to_string(max) + ")");
    }
    Bad(what + ": expected a number, found " + std::string(TypeName(value)));
  }

  // `min` and `max` count bytes: in UTF-8 an accented letter commonly takes two. They bind only a
  // field that is present; an optional one left out gives an empty string whatever `min` is.
  std::string Text(const char* field, size_t min, size_t max, bool required) const {
    std::string what = "field \"" + std::string(field) + "\"";
    if (!Has(field)) {
      if (required) Bad(what + " is missing");
      return "";
    }
    const json& value = object_[field];
    if (!value.is_string()) Bad(what + ": expected a string, found " + TypeName(value));
    std::string text = value.get<std::string>();
    if (text.size() < min || text.size() > max) {
      Bad(what + ": \"" + text + "\" has " + std::to_string(text.size()) + " characters (" +
          (min == 0 ? "at most " + std::to_string(max)
                    : std::to_string(min) + " to " + std::to_string(max)) +
          ")");
    }
    // Read as unsigned char so that the bytes of UTF-8 letters, 0x80 and up, do not turn negative
    // where char is signed and pass for control characters.
    for (unsigned char c : text) {
      // A control character has no place in a name and would break the
      // lines of the service lookup file; a NUL would cut the text short.
      if (c < 0x20 || c == 0x7F) Bad(what + ": contains a control character");
    }
    return text;
  }

  bool Flag(const char* field, bool fallback) const {
    if (!Has(field)) return fallback;
    const json& value = object_[field];
    if (value.is_boolean()) return value.get<bool>();
    // Only the whole numbers 0 and 1 stand in for a boolean; 2, -1, 1.0 and the string "true" fall
    // through to the message.
    if (value.is_number_unsigned() && value.get<uint64_t>() <= 1) return value.get<uint64_t>() == 1;
    Bad("field \"" + std::string(field) + "\": expected true, false, 0 or 1, found " +
        (value.is_primitive() ? value.dump() : std::string(TypeName(value))));
  }

  uint32_t Address(const char* field) const {
    if (!Has(field)) Bad("field \"" + std::string(field) + "\" is missing");
    const json& value = object_[field];
    std::string what = "field \"" + std::string(field) + "\"";
    if (value.is_string()) {
      uint32_t address = 0;
      if (!ParseDottedQuad(value.get<std::string>(), &address)) {
        Bad(what + ": \"" + value.get<std::string>() +
            "\" is not a dotted quad (such as 239.1.2.3)");
      }
      return address;
    }
    // Tested here so that the message names both accepted forms; negative, fractional and too
    // large numbers are left to NumberValue.
    if (!value.is_number())
      Bad(what + ": expected a number or a dotted quad, found " + TypeName(value));
    return NumberValue(value, what, 0xFFFFFFFFu);
  }

  // A missing field gives an empty list. Order and repeated identifiers are kept as written.
  std::vector<uint16_t> IdentifierList(const char* field, size_t max_entries) const {
    std::vector<uint16_t> list;
    if (!Has(field)) return list;
    const json& value = object_[field];
    std::string what = "field \"" + std::string(field) + "\"";
    if (!value.is_array()) Bad(what + ": expected an array, found " + TypeName(value));
    if (value.size() > max_entries) {
      Bad(what + ": " + std::to_string(value.size()) + " entries, at most " +
          std::to_string(max_entries));
    }
    for (size_t i = 0; i < value.size(); ++i) {
      std::string entry = what + "[" + std::to_string(i) + "]";
      uint32_t id = NumberValue(value[i], entry, kMaxIdentifier);
      // The stored list ends at its first 0: a 0 would silently drop the
      // identifiers after it.
      if (id == 0) Bad(entry + ": 0 is not a data path identifier (1 to 65535)");
      list.push_back(static_cast<uint16_t>(id));
    }
    return list;
  }

  // Callers rely on this not returning: Number would otherwise go on to dereference a null
  // fallback.
  [[noreturn]] void Bad(const std::string& message) const { BadInput(where_ + ": " + message); }

 private:
  const json& object_;
  std::string where_;
};

// The records of one table, each handed to `read` with its Record.
template <typename Read>
void ReadTable(const json& root, const char* table, const std::string& source, Read read) {
  // A missing table reads as an empty one.
  if (!root.contains(table)) return;
  const json& list = root[table];
  if (!list.is_array()) {
    BadInput(source + ": \"" + table + "\": expected an array, found " + TypeName(list));
  }
  for (size_t i = 0; i < list.size(); ++i) {
    // Positions count from 0, so the third service is "services[2]".
    read(list[i], source + ": " + table + "[" + std::to_string(i) + "]");
  }
}

// These are named objects because Number takes its default by address, with null meaning there is
// none.
const uint32_t kZero = 0;
const uint32_t kDefaultLinkType = 1;

// Call it before the record's other fields are read, so that their messages carry the id as well
// as the position. An error in the id itself is reported by position alone.
uint16_t Id(Record& record, const char* field = "id") {
  uint32_t id = record.Number(field, kMaxIdentifier, nullptr);
  record.Identify(id);
  return static_cast<uint16_t>(id);
}

// Leaving the field out and writing 0 give the same result.
uint16_t OptionalId(const Record& record, const char* field) {
  return static_cast<uint16_t>(record.Number(field, kMaxIdentifier, &kZero));
}

json Parse(const std::string& text, const std::string& source) {
  try {
    return json::parse(text);
  } catch (const json::parse_error& error) {
    // Report as FILE:LINE:COLUMN: what was expected, from the byte at which
    // the parser stopped.
    size_t stop = error.byte == 0 ? 0 : error.byte - 1;
    if (stop > text.size()) stop = text.size();
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < stop; ++i) {
      if (text[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    // The library's message can quote the input, hence Printable. Its opening words, up to the
    // first ": ", are cut because the position is already given in front.
    std::string what = Printable(error.what());
    size_t colon = what.find(": ");
    if (colon != std::string::npos) what = what.substr(colon + 2);
    BadInput(source + ":" + std::to_string(line) + ":" + std::to_string(column) +
             ": malformed JSON: " + what);
  }
}

}  // namespace

// The first fault ends the reading, so a Description that is returned has passed all the checks
// made here. Records keep the order of the text. References between them are checked for range,
// not looked up.
Description ReadCatalogJson(const std::string& text, const std::string& source) {
  json root = Parse(text, source);
  Description description;
  Catalog& catalog = description.catalog;
  // Its constructor refuses a root that is not an object, which has to happen before ReadTable
  // looks up tables in it.
  Record top(root, source, {"server", "broadcasters", "dataPaths", "services", "categories"});
  if (top.Has("server")) {
    catalog.server = static_cast<uint16_t>(top.Number("server", kMaxIdentifier, nullptr));
    // Tells a server given as 0 from none given.
    description.has_server = true;
  }

  ReadTable(root, "broadcasters", source, [&](const json& object, const std::string& where) {
    Record record(object, where, {"id", "acronym"});
    Broadcaster b;
    b.id = Id(record);
    b.acronym = record.Text("acronym", 1, kMaxAcronym, true);
    catalog.broadcasters.push_back(b);
  });

  ReadTable(root, "dataPaths", source, [&](const json& object, const std::string& where) {
    Record record(object, where, {"id", "broadcaster", "linkType"});
    DataPath d;
    d.id = Id(record);
    d.broadcaster = OptionalId(record, "broadcaster");
    d.link_type = record.Number("linkType", kMaxFieldNumber, &kDefaultLinkType);
    catalog.data_paths.push_back(d);
  });

  ReadTable(root, "services", source, [&](const json& object, const std::string& where) {
    Record record(object, where, {"id", "address", "free", "dataChannel", "type", "dataPaths"});
    Service s;
    s.id = Id(record);
    s.address = record.Address("address");
    s.free = record.Flag("free", true);
    s.data_channel = record.Number("dataChannel", kMaxFieldNumber, &kZero);
    s.type = record.Number("type", kMaxFieldNumber, &kZero);
    s.data_paths = record.IdentifierList("dataPaths", kMaxDataPaths);
    catalog.services.push_back(s);
  });

  ReadTable(root, "categories", source, [&](const json& object, const std::string& where) {
    Record record(object, where, {"id", "parent", "name", "service", "infoFile"});
    Category c;
    c.id = Id(record);
    c.parent = OptionalId(record, "parent");
    c.name = record.Text("name", 0, kMaxName, false);
    c.service = OptionalId(record, "service");
    c.info_file = record.Text("infoFile", 0, kMaxInfoFile, false);
    catalog.categories.push_back(c);
  });
  return description;
}

}  // namespace orvanel_cli
