#include "catalog_references.h"

#include <algorithm>
#include <map>
#include <set>

namespace orvanel_cli {

namespace {

template <typename Record>
std::set<uint16_t> Ids(const std::vector<Record>& records) {
  std::set<uint16_t> ids;
  for (const Record& record : records) ids.insert(record.id);
  return ids;
}

template <typename Record>
void UsedTwice(const char* table, const std::vector<Record>& records,
               std::vector<ReferenceFinding>* out) {
  std::map<uint16_t, size_t> first;
  for (size_t i = 0; i < records.size(); ++i) {
    auto seen = first.emplace(records[i].id, i);
    if (seen.second) continue;
    out->push_back({table, i, records[i].id, "id", std::to_string(records[i].id),
                    "the identifier is used twice in the table (first by " + std::string(table) +
                        "[" + std::to_string(seen.first->second) + "])",
                    seen.first->second});
  }
}

// The categories whose parent chains run into a cycle, each cycle reported
// once, at the member that comes first in the table.
void Cycles(const std::vector<Category>& categories, std::vector<ReferenceFinding>* out) {
  std::map<uint16_t, size_t> place;  // an identifier used twice: its first record
  for (size_t i = 0; i < categories.size(); ++i) place.emplace(categories[i].id, i);
  std::vector<int> state(categories.size(), 0);  // 0 unseen, 1 on the current walk, 2 done
  for (size_t start = 0; start < categories.size(); ++start) {
    std::vector<size_t> walk;
    size_t at = start;
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      auto parent = place.find(categories[at].parent);
      if (categories[at].parent == 0 || parent == place.end()) break;
      at = parent->second;
    }
    if (state[at] == 1 && !walk.empty() && categories[at].parent != 0 &&
        place.count(categories[at].parent) != 0) {
      // `at` is on this walk and its parent leads back along it: a cycle.
      size_t from = 0;
      while (walk[from] != at) ++from;
      size_t first = at;
      for (size_t k = from; k < walk.size(); ++k) first = std::min(first, walk[k]);
      std::string chain;
      size_t node = first;
      do {
        chain += std::to_string(categories[node].id) + " -> ";
        node = place[categories[node].parent];
      } while (node != first);
      chain += std::to_string(categories[first].id);
      const Category& c = categories[first];
      out->push_back({"categories", first, c.id, "parent", std::to_string(c.parent),
                      "the category tree has a cycle: " + chain +
                          " (these categories are under no top category)"});
    }
    for (size_t node : walk) state[node] = 2;
  }
}

}  // namespace

std::vector<ReferenceFinding> CheckReferences(const Catalog& catalog) {
  std::vector<ReferenceFinding> out;
  UsedTwice("broadcasters", catalog.broadcasters, &out);
  UsedTwice("dataPaths", catalog.data_paths, &out);
  UsedTwice("services", catalog.services, &out);
  UsedTwice("categories", catalog.categories, &out);

  const std::set<uint16_t> broadcasters = Ids(catalog.broadcasters);
  for (size_t i = 0; i < catalog.data_paths.size(); ++i) {
    const DataPath& d = catalog.data_paths[i];
    // 0, the default, names no broadcaster rather than a missing one.
    if (d.broadcaster == 0 || broadcasters.count(d.broadcaster) != 0) continue;
    out.push_back({"dataPaths", i, d.id, "broadcaster", std::to_string(d.broadcaster),
                   "broadcaster " + std::to_string(d.broadcaster) + " is not in the catalog"});
  }

  const std::set<uint16_t> data_paths = Ids(catalog.data_paths);
  for (size_t i = 0; i < catalog.services.size(); ++i) {
    const Service& s = catalog.services[i];
    for (size_t k = 0; k < s.data_paths.size(); ++k) {
      if (data_paths.count(s.data_paths[k]) != 0) continue;
      out.push_back({"services", i, s.id, "dataPaths[" + std::to_string(k) + "]",
                     std::to_string(s.data_paths[k]),
                     "data path " + std::to_string(s.data_paths[k]) + " is not in the catalog"});
    }
  }

  const std::set<uint16_t> services = Ids(catalog.services);
  const std::set<uint16_t> categories = Ids(catalog.categories);
  for (size_t i = 0; i < catalog.categories.size(); ++i) {
    const Category& c = catalog.categories[i];
    if (IsServiceEntry(c) && services.count(c.service) == 0) {
      out.push_back({"categories", i, c.id, "service", std::to_string(c.service),
                     "service " + std::to_string(c.service) +
                         " is not in the catalog (the entry places a service that is missing)"});
    }
    if (c.parent != 0 && categories.count(c.parent) == 0) {
      out.push_back({"categories", i, c.id, "parent", std::to_string(c.parent),
                     "parent " + std::to_string(c.parent) +
                         " is neither 0 (the top) nor a category of the catalog"});
    }
  }
  Cycles(catalog.categories, &out);
  return out;
}

std::string JsonPath(const ReferenceFinding& finding) {
  return std::string(finding.table) + "[" + std::to_string(finding.index) + "]." + finding.field;
}

}  // namespace orvanel_cli
