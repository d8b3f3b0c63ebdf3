#include "catalog_references.h"

#include <algorithm>
#include <cstdint>

namespace orvanel_cli {

namespace {

// Identifiers are 16 bits wide: a table of 65 536 places answers every
// question about them at once, where a tree would allocate per record.
constexpr size_t kIdentifiers = 65536;
// Cannot be mistaken for a real place, since no vector holds that many records.
constexpr size_t kNowhere = SIZE_MAX;

// Whether each identifier is one of a table's records.
class IdSet {
 public:
  // With one flag for each 16-bit value, Has can index directly without a range check.
  template <typename Record>
  explicit IdSet(const std::vector<Record>& records) : has_(kIdentifiers, false) {
    for (const Record& record : records) has_[record.id] = true;
  }
  bool Has(uint16_t id) const { return has_[id]; }

 private:
  std::vector<bool> has_;
};

// The place of the first record with each identifier; kNowhere for none.
template <typename Record>
std::vector<size_t> FirstPlaces(const std::vector<Record>& records) {
  std::vector<size_t> first(kIdentifiers, kNowhere);
  for (size_t i = 0; i < records.size(); ++i) {
    // Later records do not overwrite the first: ids 7, 3, 7 give place 0 for 7 and place 1 for 3.
    if (first[records[i].id] == kNowhere) first[records[i].id] = i;
  }
  return first;
}

template <typename Record>
void UsedTwice(const char* table, const std::vector<Record>& records,
               std::vector<ReferenceFinding>* out) {
  const std::vector<size_t> first = FirstPlaces(records);
  for (size_t i = 0; i < records.size(); ++i) {
    const size_t earlier = first[records[i].id];
    // The first holder of an id is not reported, and each later one points back to it. Ids 7, 3,
    // 7, 7 give findings at places 2 and 3, both naming place 0. Id 0 gets no exception.
    if (earlier == i) continue;
    out->push_back({table, i, records[i].id, "id", std::to_string(records[i].id),
                    "the identifier is used twice in the table (first by " + std::string(table) +
                        "[" + std::to_string(earlier) + "])",
                    earlier});
  }
}

// The categories whose parent chains run into a cycle, each cycle reported
// once, at the member that comes first in the table.
void Cycles(const std::vector<Category>& categories, std::vector<ReferenceFinding>* out) {
  // An identifier used twice: its first record.
  const std::vector<size_t> place = FirstPlaces(categories);
  std::vector<int> state(categories.size(), 0);  // 0 unseen, 1 on the current walk, 2 done
  std::vector<size_t> walk;
  for (size_t start = 0; start < categories.size(); ++start) {
    walk.clear();
    size_t at = start;
    while (state[at] == 0) {
      state[at] = 1;
      walk.push_back(at);
      const size_t parent = place[categories[at].parent];
      if (categories[at].parent == 0 || parent == kNowhere) break;
      at = parent;
    }
    if (state[at] == 1 && !walk.empty() && categories[at].parent != 0 &&
        place[categories[at].parent] != kNowhere) {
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

  const IdSet broadcasters(catalog.broadcasters);
  for (size_t i = 0; i < catalog.data_paths.size(); ++i) {
    const DataPath& d = catalog.data_paths[i];
    // 0, the default, names no broadcaster rather than a missing one.
    if (d.broadcaster == 0 || broadcasters.Has(d.broadcaster)) continue;
    out.push_back({"dataPaths", i, d.id, "broadcaster", std::to_string(d.broadcaster),
                   "broadcaster " + std::to_string(d.broadcaster) + " is not in the catalog"});
  }

  const IdSet data_paths(catalog.data_paths);
  for (size_t i = 0; i < catalog.services.size(); ++i) {
    const Service& s = catalog.services[i];
    for (size_t k = 0; k < s.data_paths.size(); ++k) {
      if (data_paths.Has(s.data_paths[k])) continue;
      out.push_back({"services", i, s.id, "dataPaths[" + std::to_string(k) + "]",
                     std::to_string(s.data_paths[k]),
                     "data path " + std::to_string(s.data_paths[k]) + " is not in the catalog"});
    }
  }

  const IdSet services(catalog.services);
  const IdSet categories(catalog.categories);
  for (size_t i = 0; i < catalog.categories.size(); ++i) {
    const Category& c = catalog.categories[i];
    if (IsServiceEntry(c) && !services.Has(c.service)) {
      out.push_back({"categories", i, c.id, "service", std::to_string(c.service),
                     "service " + std::to_string(c.service) +
                         " is not in the catalog (the entry places a service that is missing)"});
    }
    if (c.parent != 0 && !categories.Has(c.parent)) {
      out.push_back({"categories", i, c.id, "parent", std::to_string(c.parent),
                     "parent " + std::to_string(c.parent) +
                         " is neither 0 (the top) nor a category of the catalog"});
    }
  }
  Cycles(catalog.categories, &out);
  return out;
}

std::string JsonPath(const ReferenceFinding& finding) {
  // Gives a place such as categories[3].parent, or services[2].dataPaths[1] where the field
  // carries its own index.
  return std::string(finding.table) + "[" + std::to_string(finding.index) + "]." + finding.field;
}

}  // namespace orvanel_cli
