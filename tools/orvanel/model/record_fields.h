// Each record kind's fields, listed once: in the description's order, with
// the names the description gives them, and for each what model/
// record_field.h lets an entry say. Everything the command does with a
// record field by field walks these tables: reading a description
// (io/catalog_json_read.cc: the kind of value, required or not, its limits;
// a field left out keeps the record's default), writing one
// (record_json.h), and through it the comparison of two catalogs by
// identifier (catalog_diff.h), the comparison record by record
// (FirstDifference, catalog_model.h), the printed tables (io/
// catalog_print.cc: each field's columns) and the way into and out of the
// library's record classes (store/catalog_store.cc). So what create takes,
// what `dump --json` and `dump` show, what `diff` reports, what is stored
// and what a check after writing compares cannot drift apart.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_

#include <tuple>

#include "model/catalog_model.h"
#include "model/library_record.h"
#include "model/record_field.h"
#include "model/record_views.h"
#include "orvanel/Orvanel.h"

namespace orvanel_cli {

// The library's record class of each kind.
template <typename Library>
struct ClassIs {
  using Type = Library;
};
template <>
struct LibraryRecord<Broadcaster> : ClassIs<CXBroadcaster> {};
template <>
struct LibraryRecord<DataPath> : ClassIs<CXDataPath> {};
template <>
struct LibraryRecord<Service> : ClassIs<CXCatalogSvc> {};
template <>
struct LibraryRecord<Category> : ClassIs<CXCatalogCategory> {};

// Every kind's first field: the record's identifier, by which messages
// name it once it is read.
template <typename Record>
constexpr auto IdentifierField() {
  using Library = typename LibraryRecord<Record>::Type;
  return Identifier("id", &Record::id)
      .Required()
      .Printed("ID")
      .Stored(Put<&Library::SetID>, Take<&Library::GetID>);
}

// Each kind names kTable, its list in a description (and in messages);
// kTitle, its printed table; kRow, a row of its table in messages; says in
// kAddTellsWhy whether the catalog's last error tells why a record was not
// added; and lists kFields, its fields in order.

template <>
struct RecordKind<Broadcaster> {
  static constexpr const char* kTable = "broadcasters";
  static constexpr const char* kTitle = "Broadcasters";
  static constexpr const char* kRow = "broadcaster";
  static constexpr bool kAddTellsWhy = false;
  static constexpr auto kFields =
      std::make_tuple(IdentifierField<Broadcaster>(),
                      // The library's record, too, holds 1 to 8 bytes.
                      Text("acronym", &Broadcaster::acronym, 1, kMaxAcronym)
                          .Required()
                          .Printed("Acronym")
                          .Stored(Put<&CXBroadcaster::SetAcronym>, TakeAcronym));
};

template <>
struct RecordKind<DataPath> {
  static constexpr const char* kTable = "dataPaths";
  static constexpr const char* kTitle = "Data paths";
  static constexpr const char* kRow = "data path";
  static constexpr bool kAddTellsWhy = false;
  static constexpr auto kFields = std::make_tuple(
      IdentifierField<DataPath>(),
      Identifier("broadcaster", &DataPath::broadcaster)
          .Printed("Broadcaster")
          .Stored(Put<&CXDataPath::SetBroadcasterID>, Take<&CXDataPath::GetBroadcasterID>),
      Number("linkType", &DataPath::link_type)
          .Printed("Link type")
          .Stored(Put<&CXDataPath::SetDataLinkType>, Take<&CXDataPath::GetDataLinkType>));
};

// The address prints as three columns, and the free flag, which the
// encoded address carries with it, as one that knows when it failed.
inline constexpr Column<Service> kAddressColumns[] = {
    {"Address", Align::kRight, AddressDecimalCell},
    {"Hex", Align::kLeft, AddressHexCell},
    {"Dotted quad", Align::kLeft, AddressDottedQuadCell},
};
inline constexpr Column<Service> kFreeColumns[] = {{"Free", Align::kLeft, FreeCell}};

template <>
struct RecordKind<Service> {
  static constexpr const char* kTable = "services";
  static constexpr const char* kTitle = "Services";
  static constexpr const char* kRow = "service";
  static constexpr bool kAddTellsWhy = true;
  static constexpr auto kFields = std::make_tuple(
      IdentifierField<Service>(),
      Flag("address check", &Service::address_valid)
          .Undescribed()
          .Stored(nullptr, TakeAddressValid),
      Address("address", &Service::address)
          .Required()
          .DescribedAs(AddressJson)
          .Printed(kAddressColumns)
          .Stored(Put<&CXCatalogSvc::SetProtocolAddress>, TakeAddress),
      Flag("free", &Service::free)
          .Printed(kFreeColumns)
          .Stored(Put<&CXCatalogSvc::SetFree>, TakeFree),
      Number("dataChannel", &Service::data_channel)
          .Printed("Channel")
          .Stored(Put<&CXCatalogSvc::SetDataChannel>, Take<&CXCatalogSvc::GetDataChannel>),
      Number("type", &Service::type)
          .Printed("Type")
          .Stored(Put<&CXCatalogSvc::SetServiceType>, Take<&CXCatalogSvc::GetServiceType>),
      IdentifierList("dataPaths", &Service::data_paths, kMaxDataPaths, "data path")
          .Printed("Data paths")
          .Stored(PutDataPaths, TakeDataPaths));
};

// What kind of node a category is follows from its identifiers; it prints
// beside the parent.
inline constexpr Column<Category> kParentColumns[] = {
    {"Parent", Align::kRight, ParentCell},
    {"Kind", Align::kLeft, KindCell},
};

template <>
struct RecordKind<Category> {
  static constexpr const char* kTable = "categories";
  static constexpr const char* kTitle = "Categories";
  static constexpr const char* kRow = "category";
  static constexpr bool kAddTellsWhy = false;
  static constexpr auto kFields = std::make_tuple(
      IdentifierField<Category>(),
      Identifier("parent", &Category::parent)
          .Printed(kParentColumns)
          .Stored(Put<&CXCatalogCategory::SetParentID>, Take<&CXCatalogCategory::GetParentID>),
      Text("name", &Category::name, 0, kMaxName)
          .Printed("Name")
          .Stored(Put<&CXCatalogCategory::SetName>, TakeCopied<&CXCatalogCategory::GetName>),
      Identifier("service", &Category::service)
          .Printed("Service")
          .Stored(Put<&CXCatalogCategory::SetSvcID>, Take<&CXCatalogCategory::GetSvcID>),
      Text("infoFile", &Category::info_file, 0, kMaxInfoFile)
          .Printed("Info file")
          .Stored(Put<&CXCatalogCategory::SetInfoFile>,
                  TakeCopied<&CXCatalogCategory::GetInfoFile>));
};

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELDS_H_
