// Reading a description: every value is checked against what its record
// and its table field can hold before anything is written, so that a bad
// description never leaves half a catalog behind. Messages name the place
// twice: the line and column, and the record and field. What each record
// holds, and what each field may be, is its kind's table
// (model/record_fields.h).

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/near_miss.h"
#include "base/printable.h"
#include "io/catalog_json.h"
#include "io/code_page.h"
#include "io/json_value.h"
#include "model/address_text.h"
#include "model/record_fields.h"

namespace orvanel_cli {

namespace {

// "0x" and one to eight hexadecimal digits, as 'orvanel encode' takes an
// address.
bool ParseHexAddress(const std::string& text, uint32_t* address) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return false;
  }
  uint32_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *address = value;
  return true;
}

// One object of the description, with the words that name it in messages.
class ObjectReader {
 public:
  ObjectReader(const JsonValue& object, const std::string& source, const std::string& where,
               std::vector<const char*> fields)
      : object_(object), source_(source), where_(where) {
    if (object.kind != JsonValue::kObject) {
      Bad(&object, std::string("expected an object, found ") + object.KindName());
    }
    const std::vector<std::string> known(fields.begin(), fields.end());
    for (const auto& member : object.members) {
      if (std::find(known.begin(), known.end(), member.first) != known.end()) continue;
      Bad(&member.second,
          "unknown field \"" + member.first + "\"" + DidYouMean(member.first, known, "\""));
    }
  }

  // Once the identifier is known, messages name the record by it too.
  void Identify(uint32_t id) { where_ += " (id " + std::to_string(id) + ")"; }

  bool Has(const char* field) const { return object_.Find(field) != nullptr; }

  uint32_t Number(const char* field, uint32_t max, const uint32_t* fallback) const {
    const JsonValue* value = object_.Find(field);
    if (value == nullptr) {
      if (fallback == nullptr) Bad(&object_, "field \"" + std::string(field) + "\" is missing");
      return *fallback;
    }
    return NumberValue(*value, "field \"" + std::string(field) + "\"", max);
  }

  // The one rule for numbers (io/json_value.h): a whole value within the
  // field's range is taken, whatever its spelling; any other number is
  // told by the range it misses or by its fraction.
  uint32_t NumberValue(const JsonValue& value, const std::string& what, uint32_t max) const {
    if (value.kind != JsonValue::kNumber) {
      Bad(&value, what + ": expected a number, found " + value.KindName());
    }
    const std::string range = " (0 to " + std::to_string(max) + ")";
    if (!value.whole) Bad(&value, what + ": " + value.text + " is not a whole number" + range);
    if (value.negative || value.huge || value.magnitude > max) {
      Bad(&value, what + ": " + value.text + " does not fit" + range);
    }
    return static_cast<uint32_t>(value.magnitude);
  }

  // A text as the tables hold it: in code page 1252, its length counted
  // in the bytes of 1252 as the field counts it. The UTF-8 text is kept.
  std::string Text(const char* field, size_t min, size_t max, bool required) const {
    std::string what = "field \"" + std::string(field) + "\"";
    const JsonValue* value = object_.Find(field);
    if (value == nullptr) {
      if (required) Bad(&object_, what + " is missing");
      return "";
    }
    if (value->kind != JsonValue::kString) {
      Bad(value, what + ": expected a string, found " + value->KindName());
    }
    const std::string& text = value->text;
    std::string stored;
    Unmappable bad;
    if (!Utf8ToCp1252(text, &stored, &bad)) {
      Bad(value, what + ": \"" + text + "\" holds " + bad.utf8 + " (" +
                     CodePointName(bad.code_point) + ", character " +
                     std::to_string(bad.character) +
                     "), which code page 1252, the tables' code page, cannot hold");
    }
    if (stored.size() < min || stored.size() > max) {
      Bad(value, what + ": \"" + text + "\" has " + std::to_string(stored.size()) +
                     " characters (" +
                     (min == 0 ? "at most " + std::to_string(max)
                               : std::to_string(min) + " to " + std::to_string(max)) +
                     ")");
    }
    for (unsigned char c : stored) {
      // A control character has no place in a name and would break the
      // lines of the service lookup file; a NUL would cut the text short.
      if (c < 0x20 || c == 0x7F) Bad(value, what + ": contains a control character");
    }
    return text;
  }

  bool Flag(const char* field, bool fallback) const {
    const JsonValue* value = object_.Find(field);
    if (value == nullptr) return fallback;
    if (value->kind == JsonValue::kBoolean) return value->boolean;
    if (value->kind == JsonValue::kNumber && value->whole && !value->negative && !value->huge &&
        value->magnitude <= 1) {
      return value->magnitude == 1;
    }
    Bad(value, "field \"" + std::string(field) + "\": expected true, false, 0 or 1, found " +
                   (value->kind == JsonValue::kNumber   ? value->text
                    : value->kind == JsonValue::kString ? "\"" + value->text + "\""
                                                        : std::string(value->KindName())));
  }

  uint32_t Address(const char* field, const uint32_t* fallback) const {
    const JsonValue* value = object_.Find(field);
    std::string what = "field \"" + std::string(field) + "\"";
    if (value == nullptr) {
      if (fallback == nullptr) Bad(&object_, what + " is missing");
      return *fallback;
    }
    if (value->kind == JsonValue::kString) {
      uint32_t address = 0;
      if (!ParseDottedQuad(value->text, &address) && !ParseHexAddress(value->text, &address)) {
        Bad(value, what + ": \"" + value->text +
                       "\" is neither a dotted quad (such as 239.1.2.3) nor 0x and up to 8 "
                       "hexadecimal digits (such as 0xEF010203)");
      }
      return address;
    }
    if (value->kind != JsonValue::kNumber) {
      Bad(value, what + ": expected a number or a dotted quad, found " + value->KindName());
    }
    return NumberValue(*value, what, 0xFFFFFFFFu);
  }

  // `entries` says what the identifiers identify ("data path").
  std::vector<uint16_t> IdentifierList(const char* field, size_t max_entries,
                                       const char* entries) const {
    std::vector<uint16_t> list;
    const JsonValue* value = object_.Find(field);
    if (value == nullptr) return list;
    std::string what = "field \"" + std::string(field) + "\"";
    if (value->kind != JsonValue::kArray) {
      Bad(value, what + ": expected an array, found " + value->KindName());
    }
    if (value->items.size() > max_entries) {
      Bad(value, what + ": " + std::to_string(value->items.size()) + " entries, at most " +
                     std::to_string(max_entries));
    }
    for (size_t i = 0; i < value->items.size(); ++i) {
      std::string entry = what + "[" + std::to_string(i) + "]";
      uint32_t id = NumberValue(value->items[i], entry, kMaxIdentifier);
      // The stored list ends at its first 0: a 0 would silently drop the
      // identifiers after it.
      if (id == 0) {
        Bad(&value->items[i], entry + ": 0 is not a " + entries + " identifier (1 to " +
                                  std::to_string(kMaxIdentifier) + ")");
      }
      list.push_back(static_cast<uint16_t>(id));
    }
    return list;
  }

  [[noreturn]] void Bad(const JsonValue* at, const std::string& message) const {
    BadInput(source_ + at->Position() + ": " + (where_.empty() ? "" : where_ + ": ") +
             PrintableText(message));
  }

 private:
  const JsonValue& object_;
  std::string source_;
  std::string where_;
};

// The records of one table, each handed to `read` with the words that name
// it.
template <typename Read>
void ReadTable(const JsonValue& root, const char* table, const std::string& source, Read read) {
  const JsonValue* list = root.Find(table);
  if (list == nullptr) return;
  if (list->kind != JsonValue::kArray) {
    BadInput(source + list->Position() + ": \"" + table + "\": expected an array, found " +
             list->KindName());
  }
  for (size_t i = 0; i < list->items.size(); ++i) {
    read(list->items[i], std::string(table) + "[" + std::to_string(i) + "]");
  }
}

// The fields a description may give for Record, in its table's order.
template <typename Record>
std::vector<const char*> DescribedFields() {
  std::vector<const char*> names;
  ForEachField<Record>([&](const auto& field) {
    if (field.described) names.push_back(field.name);
  });
  return names;
}

// One field into `record`, by its kind; a field not given keeps the
// record's default, unless it is required. A kind goes with the type its
// maker gives the field (model/record_field.h), but for the address and a
// number, which both hold 32 bits.
template <typename Record, typename T>
void ReadField(ObjectReader& object, const RecordField<Record, T>& field, Record* record) {
  T& value = record->*field.member;
  if constexpr (std::is_same_v<T, std::string>) {
    value = object.Text(field.name, field.min, field.max, field.required);
  } else if constexpr (std::is_same_v<T, bool>) {
    value = object.Flag(field.name, value);
  } else if constexpr (std::is_same_v<T, std::vector<uint16_t>>) {
    value = object.IdentifierList(field.name, field.max, field.entries);
  } else {
    const uint32_t fallback = value;
    const uint32_t* given = field.required ? nullptr : &fallback;
    value =
        static_cast<T>(field.kind == ValueKind::kAddress
                           ? object.Address(field.name, given)
                           : object.Number(field.name, static_cast<uint32_t>(field.max), given));
    // Once its identifier is read, messages name the record by it.
    if constexpr (std::is_same_v<T, uint16_t>) {
      if (field.member == &Record::id) object.Identify(value);
    }
  }
}

template <typename Record>
void ReadRecords(const JsonValue& root, const std::string& source, std::vector<Record>* records) {
  ReadTable(root, RecordKind<Record>::kTable, source,
            [&](const JsonValue& json, const std::string& where) {
              ObjectReader object(json, source, where, DescribedFields<Record>());
              Record record;
              ForEachField<Record>([&](const auto& field) {
                if (field.described) ReadField(object, field, &record);
              });
              records->push_back(record);
            });
}

}  // namespace

Description ReadCatalogJson(const std::string& text, const std::string& source) {
  auto json = std::make_shared<JsonValue>(ParseJson(text, source));
  const JsonValue& root = *json;
  Description description;
  description.json = json;
  Catalog& catalog = description.catalog;
  ObjectReader top(root, source, "",
                   {"server", RecordKind<Broadcaster>::kTable, RecordKind<DataPath>::kTable,
                    RecordKind<Service>::kTable, RecordKind<Category>::kTable});
  if (top.Has("server")) {
    catalog.server = static_cast<uint16_t>(top.Number("server", kMaxIdentifier, nullptr));
    description.has_server = true;
  }
  ReadRecords(root, source, &catalog.broadcasters);
  ReadRecords(root, source, &catalog.data_paths);
  ReadRecords(root, source, &catalog.services);
  ReadRecords(root, source, &catalog.categories);
  return description;
}

std::string Description::PlaceOf(const std::string& path) const {
  // "table[i]", then ".field", then "[k]": each step down, as far as the
  // text has it.
  const JsonValue* at = json.get();
  const JsonValue* place = nullptr;
  size_t i = 0;
  while (at != nullptr && i < path.size()) {
    if (path[i] == '[') {
      const size_t end = path.find(']', i);
      if (end == std::string::npos || at->kind != JsonValue::kArray) break;
      const size_t k = std::stoul(path.substr(i + 1, end - i - 1));
      at = k < at->items.size() ? &at->items[k] : nullptr;
      i = end + 1;
    } else {
      if (path[i] == '.') ++i;
      const size_t end = path.find_first_of(".[", i);
      at = at->kind == JsonValue::kObject ? at->Find(path.substr(i, end - i)) : nullptr;
      i = end == std::string::npos ? path.size() : end;
    }
    if (at != nullptr) place = at;
  }
  return place == nullptr || place == json.get() ? "" : place->Position();
}

}  // namespace orvanel_cli
