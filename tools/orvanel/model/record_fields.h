// Each record kind's fields, listed once: in the description's order, with
// the names the description gives them. The description writer
// (record_json.h), and through it the comparison of two catalogs by
// identifier (catalog_diff.h), and the comparison record by record
// (FirstDifference, catalog_model.h) all walk these tables, so that what
// `dump --json` shows, what `diff` reports and what a check after writing
// compares cannot drift apart.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_

#include <nlohmann/json.hpp>
#include <tuple>

#include "model/catalog_model.h"

namespace orvanel_cli {

template <typename Record, typename T>
struct RecordField {
  const char* name;
  T Record::*member;
  // How the description writes the field; null: its value as it is.
  nlohmann::ordered_json (*json)(const Record&) = nullptr;
  // false for what the records compare but a description does not hold.
  bool described = true;
};

template <typename Record>
struct JsonOf {
  using Function = nlohmann::ordered_json (*)(const Record&);
};

// The kind is the member's; `json` takes no part in finding it.
template <typename Record, typename T>
constexpr RecordField<Record, T> Field(const char* name, T Record::*member,
                                       typename JsonOf<Record>::Function json = nullptr,
                                       bool described = true) {
  return {name, member, json, described};
}

// A service's address as the description writes it: a dotted quad, or for
// a service read from a catalog whose encoded address fails its check, the
// text "fails its check".
nlohmann::ordered_json AddressJson(const Service& service);

template <typename Record>
struct RecordKind;

template <>
struct RecordKind<Broadcaster> {
  static constexpr const char* kTable = "broadcasters";
  static constexpr auto kFields =
      std::make_tuple(Field("id", &Broadcaster::id), Field("acronym", &Broadcaster::acronym));
};

template <>
struct RecordKind<DataPath> {
  static constexpr const char* kTable = "dataPaths";
  static constexpr auto kFields =
      std::make_tuple(Field("id", &DataPath::id), Field("broadcaster", &DataPath::broadcaster),
                      Field("linkType", &DataPath::link_type));
};

template <>
struct RecordKind<Service> {
  static constexpr const char* kTable = "services";
  static constexpr auto kFields = std::make_tuple(
      Field("id", &Service::id), Field("address check", &Service::address_valid, nullptr, false),
      Field("address", &Service::address, &AddressJson), Field("free", &Service::free),
      Field("dataChannel", &Service::data_channel), Field("type", &Service::type),
      Field("dataPaths", &Service::data_paths));
};

template <>
struct RecordKind<Category> {
  static constexpr const char* kTable = "categories";
  static constexpr auto kFields =
      std::make_tuple(Field("id", &Category::id), Field("parent", &Category::parent),
                      Field("name", &Category::name), Field("service", &Category::service),
                      Field("infoFile", &Category::info_file));
};

// Calls visit(field) for each field of Record, in order.
template <typename Record, typename Visit>
void ForEachField(Visit visit) {
  std::apply([&visit](const auto&... field) { (visit(field), ...); }, RecordKind<Record>::kFields);
}

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_
