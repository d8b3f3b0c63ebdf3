/*
 * Each record kind's JSON object is spelled out here key by key, and ordered_json keeps the keys
 * in the order written. JsonText prints any such value on one line.
 */
#include "record_json.h"

#include "address_text.h"

namespace orvanel_cli {

using nlohmann::ordered_json;

ordered_json RecordJson(const Broadcaster& b) { return {{"id", b.id}, {"acronym", b.acronym}}; }

ordered_json RecordJson(const DataPath& d) {
  return {{"id", d.id}, {"broadcaster", d.broadcaster}, {"linkType", d.link_type}};
}

ordered_json RecordJson(const Service& s) {
  // Without a valid address the text stands in for the quad, while the other keys keep their
  // stored values.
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
  // The indent of -1 keeps the output on one line; the replace handler substitutes invalid UTF-8
  // where the default would throw.
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace orvanel_cli
