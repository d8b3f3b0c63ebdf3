/*
 * Each record becomes a JSON object by one template that walks its kind's field table, so adding a
 * field there changes the output here. JsonText then turns such a value into one terminal-ready
 * line.
 */
#include "model/record_json.h"

#include "model/record_fields.h"

namespace orvanel_cli {

using nlohmann::ordered_json;

namespace {

template <typename Record>
ordered_json Described(const Record& record) {
  ordered_json json = ordered_json::object();
  ForEachField<Record>([&](const auto& field) {
    // For a Service this drops "address check", so its keys run id, address, free, dataChannel,
    // type, dataPaths.
    if (!field.described) return;
    json[field.name] =
        field.json != nullptr ? field.json(record) : ordered_json(record.*field.member);
  });
  return json;
}

}  // namespace

ordered_json RecordJson(const Broadcaster& b) { return Described(b); }
ordered_json RecordJson(const DataPath& d) { return Described(d); }
ordered_json RecordJson(const Service& s) { return Described(s); }
ordered_json RecordJson(const Category& c) { return Described(c); }

std::string JsonText(const ordered_json& value) {
  const std::string text = value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
  // U+0080 to U+009F are control characters, which a terminal may act on:
  // written as escapes, they are still the same characters to a reader.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == 0xC2 && next >= 0x80 && next < 0xA0) {
      static const char kHex[] = "0123456789abcdef";
      out += std::string("\\u00") + kHex[next >> 4] + kHex[next & 15];
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace orvanel_cli
