#include "model/catalog_diff.h"

#include <map>
#include <utility>

#include "model/record_fields.h"
#include "model/record_json.h"

namespace orvanel_cli {

namespace {

using nlohmann::ordered_json;

const char* KindName(RecordChange::Kind kind) {
  switch (kind) {
    case RecordChange::Kind::kRemoved:
      return "removed";
    case RecordChange::Kind::kChanged:
      return "changed";
    case RecordChange::Kind::kAdded:
      return "added";
  }
  return "";
}

std::vector<FieldChange> ChangedFields(const ordered_json& a, const ordered_json& b) {
  std::vector<FieldChange> fields;
  for (auto item = a.begin(); item != a.end(); ++item) {
    if (!(item.value() == b[item.key()]))
      fields.push_back({item.key(), item.value(), b[item.key()]});
  }
  return fields;
}

template <typename Record>
void DiffTable(const std::vector<Record>& a, const std::vector<Record>& b,
               std::vector<RecordChange>* changes) {
  const char* table = RecordKind<Record>::kTable;
  // The positions in B of each identifier, taken in order as A's records
  // of that identifier are met.
  std::map<uint16_t, std::vector<size_t>> in_b;
  for (size_t i = b.size(); i-- > 0;) in_b[b[i].id].push_back(i);
  std::vector<bool> matched(b.size(), false);
  for (const Record& record : a) {
    std::vector<size_t>& places = in_b[record.id];
    if (places.empty()) {
      changes->push_back({RecordChange::Kind::kRemoved, table, record.id, RecordJson(record), {}});
      continue;
    }
    size_t place = places.back();
    places.pop_back();
    matched[place] = true;
    std::vector<FieldChange> fields = ChangedFields(RecordJson(record), RecordJson(b[place]));
    if (!fields.empty()) {
      changes->push_back(
          {RecordChange::Kind::kChanged, table, record.id, ordered_json(), std::move(fields)});
    }
  }
  for (size_t i = 0; i < b.size(); ++i) {
    if (!matched[i]) {
      changes->push_back({RecordChange::Kind::kAdded, table, b[i].id, RecordJson(b[i]), {}});
    }
  }
}

}  // namespace

CatalogDiff DiffCatalogs(const Catalog& a, const Catalog& b) {
  CatalogDiff diff;
  diff.server_a = a.server;
  diff.server_b = b.server;
  DiffTable(a.broadcasters, b.broadcasters, &diff.changes);
  DiffTable(a.data_paths, b.data_paths, &diff.changes);
  DiffTable(a.services, b.services, &diff.changes);
  DiffTable(a.categories, b.categories, &diff.changes);
  return diff;
}

std::string RenderDiff(const CatalogDiff& diff) {
  std::string out;
  if (diff.server_a != diff.server_b) {
    out +=
        "server: " + std::to_string(diff.server_a) + " -> " + std::to_string(diff.server_b) + "\n";
  }
  for (const RecordChange& change : diff.changes) {
    out += std::string(change.table) + " id " + std::to_string(change.id) + " " +
           KindName(change.kind) + ": ";
    if (change.kind == RecordChange::Kind::kChanged) {
      for (size_t i = 0; i < change.fields.size(); ++i) {
        const FieldChange& field = change.fields[i];
        out += (i ? ", " : "") + field.field + " " + JsonText(field.a) + " -> " + JsonText(field.b);
      }
    } else {
      out += JsonText(change.record);
    }
    out += "\n";
  }
  return out;
}

std::string RenderDiffJson(const CatalogDiff& diff) {
  ordered_json out = {{"equal", diff.equal()}};
  if (diff.server_a != diff.server_b) out["server"] = {{"a", diff.server_a}, {"b", diff.server_b}};
  ordered_json changes = ordered_json::array();
  for (const RecordChange& change : diff.changes) {
    ordered_json item = {
        {"table", change.table}, {"id", change.id}, {"change", KindName(change.kind)}};
    if (change.kind == RecordChange::Kind::kChanged) {
      ordered_json fields = ordered_json::object();
      for (const FieldChange& field : change.fields) {
        fields[field.field] = {{"a", field.a}, {"b", field.b}};
      }
      item["fields"] = fields;
    } else {
      item["record"] = change.record;
    }
    changes.push_back(item);
  }
  out["changes"] = changes;
  return JsonText(out) + "\n";
}

}  // namespace orvanel_cli
