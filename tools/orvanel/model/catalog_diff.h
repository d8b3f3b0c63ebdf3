// What changed between two catalogs, table by table: the records added,
// removed and changed, matched by identifier (the n-th record of an
// identifier in one catalog with the n-th of the same identifier in the
// other, so a table that holds one twice still compares sensibly).
//
// Services are compared by their decoded protocol address and free flag,
// never by the encoded text, which differs on every encoding of the same
// address.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_DIFF_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_DIFF_H_

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/catalog_model.h"

namespace orvanel_cli {

struct FieldChange {
  std::string field;  // as the description names it ("dataChannel")
  nlohmann::ordered_json a, b;
};

struct RecordChange {
  enum class Kind { kRemoved, kChanged, kAdded };
  Kind kind;
  const char* table;  // "broadcasters", "dataPaths", "services", "categories"
  uint16_t id;
  nlohmann::ordered_json record;    // added: B's record; removed: A's
  std::vector<FieldChange> fields;  // changed: each field that differs
};

struct CatalogDiff {
  uint16_t server_a = 0, server_b = 0;
  // Per table in the order above: what A has and B has not, what differs,
  // then what B has and A has not.
  std::vector<RecordChange> changes;

  bool equal() const { return server_a == server_b && changes.empty(); }
};

CatalogDiff DiffCatalogs(const Catalog& a, const Catalog& b);

// One line per difference, in words.
std::string RenderDiff(const CatalogDiff& diff);
// The differences as one JSON object: {"equal", "server" (when it differs:
// {"a", "b"}), "changes": [{"table", "id", "change", and "record" or
// "fields": {NAME: {"a", "b"}}}]}.
std::string RenderDiffJson(const CatalogDiff& diff);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_DIFF_H_
