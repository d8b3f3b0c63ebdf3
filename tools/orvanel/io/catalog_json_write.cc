// Writing a catalog in the description's schema. Each record goes on one
// line so that a dump reads like a table and diffs line by line.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/failure.h"
#include "io/catalog_json.h"
#include "model/record_json.h"

namespace orvanel_cli {

namespace {

using nlohmann::ordered_json;

// Joins the fields as key and value pairs with ", " between them. ordered_json iterates in
// insertion order, so they come out in the order RecordJson added them; a record without fields
// gives "{}".
std::string OneLine(const ordered_json& record) {
  std::string line = "{";
  bool first = true;
  for (auto item = record.begin(); item != record.end(); ++item) {
    line += (first ? "" : ", ") + JsonText(item.key()) + ": " + JsonText(item.value());
    first = false;
  }
  return line + "}";
}

// `last` leaves out the comma after the closing bracket, because JSON allows none before the
// object's final brace. An empty table stays on one line, as in "services": [].
void AppendTable(std::string* out, const char* name, const std::vector<ordered_json>& records,
                 bool last) {
  *out += "  " + JsonText(name) + ": [";
  for (size_t i = 0; i < records.size(); ++i) {
    *out += (i == 0 ? "\n    " : ",\n    ") + OneLine(records[i]);
  }
  *out += records.empty() ? "]" : "\n  ]";
  *out += last ? "\n" : ",\n";
}

}  // namespace

std::string WriteCatalogJson(const Catalog& catalog) {
  std::vector<ordered_json> broadcasters, data_paths, services, categories;
  for (const Broadcaster& b : catalog.broadcasters) broadcasters.push_back(RecordJson(b));
  for (const DataPath& d : catalog.data_paths) data_paths.push_back(RecordJson(d));
  for (size_t i = 0; i < catalog.services.size(); ++i) {
    const Service& s = catalog.services[i];
    // Tested before RecordJson sees the service. The loop counts by index because RecordName needs
    // the record's place for this message.
    if (!s.address_valid) {
      Failed(RecordName("services", i, s.id) +
             ": its encoded protocol address fails its check; the catalog cannot be "
             "written as a description");
    }
    services.push_back(RecordJson(s));
  }
  for (const Category& c : catalog.categories) categories.push_back(RecordJson(c));
  std::string out = "{\n  \"server\": " + std::to_string(catalog.server) + ",\n";
  AppendTable(&out, "broadcasters", broadcasters, false);
  AppendTable(&out, "dataPaths", data_paths, false);
  AppendTable(&out, "services", services, false);
  // Only the final table passes true; a table added below this one must take that over, or the
  // text stops being valid JSON.
  AppendTable(&out, "categories", categories, true);
  return out + "}\n";
}

}  // namespace orvanel_cli
