#include "model/record_json.h"

#include "model/address_text.h"

namespace orvanel_cli {

using nlohmann::ordered_json;

ordered_json RecordJson(const Broadcaster& b) { return {{"id", b.id}, {"acronym", b.acronym}}; }

ordered_json RecordJson(const DataPath& d) {
  return {{"id", d.id}, {"broadcaster", d.broadcaster}, {"linkType", d.link_type}};
}

ordered_json RecordJson(const Service& s) {
  return {
      {"id", s.id},     {"address", s.address_valid ? DottedQuad(s.address) : "fails its check"},
      {"free", s.free}, {"dataChannel", s.data_channel},
      {"type", s.type}, {"dataPaths", s.data_paths}};
}

ordered_json RecordJson(const Category& c) {
  return {{"id", c.id},
          {"parent", c.parent},
          {"name", c.name},
          {"service", c.service},
          {"infoFile", c.info_file}};
}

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
