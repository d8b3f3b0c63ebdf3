#include "model/catalog_references.h"

#include <algorithm>
#include <cstdint>

namespace orvanel_cli {

namespace {

// Identifiers are 16 bits wide: a table of 65 536 places answers every
// question about them at once, where a tree would allocate per record.
constexpr size_t kIdentifiers = 65536;
constexpr size_t kNowhere = SIZE_MAX;

// Whether each identifier is one of a table's records.
class IdSet {
 public:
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
    if (earlier == i) continue;
    out->push_back({ReferenceFinding::kError, table, i, records[i].id, "id",
                    std::to_string(records[i].id),
                    "the identifier is used twice in the table (first by " + std::string(table) +
                        "[" + std::to_string(earlier) + "])",
                    earlier});
  }
}

// The categories whose parent chains run into a cycle, each cycle reported
// once, at the member that comes first in the table.
void Cycles(const std::vector<CatalogReferences::Category>& categories,
            std::vector<ReferenceFinding>* out) {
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
      const CatalogReferences::Category& c = categories[first];
      out->push_back({ReferenceFinding::kWarning, "categories", first, c.id, "parent",
                      std::to_string(c.parent),
                      "the category tree has a cycle: " + chain +
                          " (these categories are under no top category)"});
    }
    for (size_t node : walk) state[node] = 2;
  }
}

}  // namespace

CatalogReferences CatalogReferences::Of(const Catalog& catalog) {
  CatalogReferences refs;
  for (const orvanel_cli::Broadcaster& b : catalog.broadcasters)
    refs.broadcasters.push_back({b.id});
  for (const orvanel_cli::DataPath& d : catalog.data_paths)
    refs.data_paths.push_back({d.id, d.broadcaster});
  for (const orvanel_cli::Service& s : catalog.services) {
    refs.AddService(s.id, s.data_paths.data(), s.data_paths.size());
  }
  for (const orvanel_cli::Category& c : catalog.categories) {
    refs.categories.push_back({c.id, c.parent, c.service});
  }
  return refs;
}

void CatalogReferences::AddService(uint16_t id, const uint16_t* paths, size_t count) {
  services.push_back(
      {id, static_cast<uint32_t>(service_paths.size()), static_cast<uint32_t>(count)});
  service_paths.insert(service_paths.end(), paths, paths + count);
}

std::vector<ReferenceFinding> CheckReferences(const Catalog& catalog) {
  return CheckReferences(CatalogReferences::Of(catalog));
}

std::vector<ReferenceFinding> CheckReferences(const CatalogReferences& catalog) {
  std::vector<ReferenceFinding> out;
  UsedTwice("broadcasters", catalog.broadcasters, &out);
  UsedTwice("dataPaths", catalog.data_paths, &out);
  UsedTwice("services", catalog.services, &out);
  UsedTwice("categories", catalog.categories, &out);

  const IdSet broadcasters(catalog.broadcasters);
  for (size_t i = 0; i < catalog.data_paths.size(); ++i) {
    const CatalogReferences::DataPath& d = catalog.data_paths[i];
    // 0, the default, names no broadcaster rather than a missing one.
    if (d.broadcaster == 0 || broadcasters.Has(d.broadcaster)) continue;
    out.push_back({ReferenceFinding::kError, "dataPaths", i, d.id, "broadcaster",
                   std::to_string(d.broadcaster),
                   "broadcaster " + std::to_string(d.broadcaster) + " is not in the catalog"});
  }

  const IdSet data_paths(catalog.data_paths);
  for (size_t i = 0; i < catalog.services.size(); ++i) {
    const CatalogReferences::Service& s = catalog.services[i];
    const uint16_t* paths = catalog.service_paths.data() + s.first_path;
    for (size_t k = 0; k < s.path_count; ++k) {
      if (data_paths.Has(paths[k])) continue;
      out.push_back({ReferenceFinding::kError, "services", i, s.id,
                     "dataPaths[" + std::to_string(k) + "]", std::to_string(paths[k]),
                     "data path " + std::to_string(paths[k]) + " is not in the catalog"});
    }
  }

  const IdSet services(catalog.services);
  const IdSet categories(catalog.categories);
  for (size_t i = 0; i < catalog.categories.size(); ++i) {
    const CatalogReferences::Category& c = catalog.categories[i];
    if (IsServiceEntry(c) && !services.Has(c.service)) {
      out.push_back({ReferenceFinding::kError, "categories", i, c.id, "service",
                     std::to_string(c.service),
                     "service " + std::to_string(c.service) +
                         " is not in the catalog (the entry places a service that is missing)"});
    }
    if (c.id != 0 && c.parent == 0 && c.service != 0) {
      out.push_back(
          {ReferenceFinding::kWarning, "categories", i, c.id, "service", std::to_string(c.service),
           "a category at the top (parent 0) that names service " + std::to_string(c.service) +
               ": the library stores it as a plain category, so the service is "
               "placed nowhere in the tree and svclut.txt gets no line for it (give "
               "the entry a parent category to place the service)"});
    }
    if (c.parent != 0 && !categories.Has(c.parent)) {
      out.push_back({ReferenceFinding::kError, "categories", i, c.id, "parent",
                     std::to_string(c.parent),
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
