// The references between a catalog's records, checked: what the tables can
// hold but a catalog sent on air must not, and what it may but an operator
// wants to know about first.
//
// Errors (a receiver would meet two records where it looks for one, or a
// record that points nowhere):
//   - an identifier used twice in one table;
//   - a data path whose broadcaster (other than 0, none) the catalog does
//     not hold;
//   - an entry of a service's data path list that names no data path;
//   - a service entry (a category node placing a service) whose service
//     the catalog does not hold;
//   - a category whose parent is neither 0 (the top) nor a category.
// Warnings:
//   - a cycle in the category tree (its categories are under no top one);
//   - a category at the top (parent 0) that names a service: the library
//     takes a node without a parent for a plain category, so the service
//     is placed nowhere and gets no line in svclut.txt.
//
// The library's Add takes all of these: this is the command's judgement
// of a catalog, not the library's.
//
// The checks read only the plain catalog, so a description about to be
// created and a catalog read from disk are checked alike.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_REFERENCES_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_REFERENCES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/catalog_model.h"

namespace orvanel_cli {

struct ReferenceFinding {
  enum Severity { kWarning, kError };
  Severity severity;
  const char* table;    // as a description names it: "dataPaths", "categories"
  size_t index;         // the record's place in its table, from 0
  uint16_t id;          // the record's identifier
  std::string field;    // "broadcaster", "dataPaths[1]", "parent", "id"
  std::string value;    // the field's value, as text
  std::string problem;  // in words, for an operator
  // For an identifier used twice, the place of its first use; else index.
  size_t first_use = index;
};

// What the checks read of a catalog: the identifiers of its records and
// the identifiers they name, in table order, and nothing else, so that a
// catalog of any size is checked in a few bytes a record.
struct CatalogReferences {
  struct Broadcaster {
    uint16_t id;
  };
  struct DataPath {
    uint16_t id;
    uint16_t broadcaster;
  };
  struct Service {
    uint16_t id;
    uint32_t first_path;  // its data path list: service_paths[first_path, + path_count)
    uint32_t path_count;
  };
  struct Category {
    uint16_t id;
    uint16_t parent;
    uint16_t service;
  };
  std::vector<Broadcaster> broadcasters;
  std::vector<DataPath> data_paths;
  std::vector<Service> services;
  std::vector<uint16_t> service_paths;  // the services' data path lists, one after another
  std::vector<Category> categories;

  // Those of a whole catalog.
  static CatalogReferences Of(const Catalog& catalog);
  // Appends a service with the data path list paths[0, count).
  void AddService(uint16_t id, const uint16_t* paths, size_t count);
};

// Every finding, table by table in the order above, records in table order.
std::vector<ReferenceFinding> CheckReferences(const CatalogReferences& references);
std::vector<ReferenceFinding> CheckReferences(const Catalog& catalog);

// Where the finding is in a description: "services[2].dataPaths[1]".
std::string JsonPath(const ReferenceFinding& finding);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_REFERENCES_H_
