// Writing a catalog in the description's schema. Each record goes on one
// line so that a dump reads like a table and diffs line by line.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "address_text.h"
#include "catalog_json.h"
#include "failure.h"

namespace orvanel_cli {

namespace {

using nlohmann::ordered_json;

// Texts read from a broadcast catalog are bytes of the sender's code page
// and need not be UTF-8; such bytes are replaced rather than failing the
// whole dump.
std::string Dump(const ordered_json& value) {
  return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string OneLine(const ordered_json& record) {
  std::string line = "{";
  bool first = true;
  for (auto item = record.begin(); item != record.end(); ++item) {
    line += (first ? "" : ", ") + Dump(item.key()) + ": " + Dump(item.value());
    first = false;
  }
  return line + "}";
}

void AppendTable(std::string* out, const char* name, const std::vector<ordered_json>& records,
                 bool last) {
  *out += "  " + Dump(name) + ": [";
  for (size_t i = 0; i < records.size(); ++i) {
    *out += (i == 0 ? "\n    " : ",\n    ") + OneLine(records[i]);
  }
  *out += records.empty() ? "]" : "\n  ]";
  *out += last ? "\n" : ",\n";
}

}  // namespace

std::string WriteCatalogJson(const Catalog& catalog) {
  std::vector<ordered_json> broadcasters, data_paths, services, categories;
  for (const Broadcaster& b : catalog.broadcasters) {
    broadcasters.push_back({{"id", b.id}, {"acronym", b.acronym}});
  }
  for (const DataPath& d : catalog.data_paths) {
    data_paths.push_back({{"id", d.id}, {"broadcaster", d.broadcaster}, {"linkType", d.link_type}});
  }
  for (size_t i = 0; i < catalog.services.size(); ++i) {
    const Service& s = catalog.services[i];
    if (!s.address_valid) {
      Failed(RecordName("services", i, s.id) +
             ": its encoded protocol address fails its check; the catalog cannot be "
             "written as a description");
    }
    services.push_back({{"id", s.id},
                        {"address", DottedQuad(s.address)},
                        {"free", s.free},
                        {"dataChannel", s.data_channel},
                        {"type", s.type},
                        {"dataPaths", s.data_paths}});
  }
  for (const Category& c : catalog.categories) {
    categories.push_back({{"id", c.id},
                          {"parent", c.parent},
                          {"name", c.name},
                          {"service", c.service},
                          {"infoFile", c.info_file}});
  }
  std::string out = "{\n  \"server\": " + std::to_string(catalog.server) + ",\n";
  AppendTable(&out, "broadcasters", broadcasters, false);
  AppendTable(&out, "dataPaths", data_paths, false);
  AppendTable(&out, "services", services, false);
  AppendTable(&out, "categories", categories, true);
  return out + "}\n";
}

}  // namespace orvanel_cli
