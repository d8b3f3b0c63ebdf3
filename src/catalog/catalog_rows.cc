#include "catalog/catalog_rows.h"

#include <string>
#include <utility>

#include "catalog/data_path_list.h"
#include "catalog/info_file_name.h"
#include "codec/protocol_address_codec.h"
#include "orvanel/CXCatalog.h"
#include "xbase/row_view.h"

namespace orvanel {

namespace {

// Texts arrive through one buffer of this size: at most 253 characters and
// the NUL. Category texts are fetched into as many bytes, as the fields
// they fill are at most this wide.
const unsigned short kTextBuffer = 254;

// A field is written to the table's record being added, and read from the
// row the walk stands on.
template <typename Record>
struct FieldAccess {
  unsigned long (*write)(CXDataBaseL* table, int at, Record* record);
  unsigned long (*read)(const RowView& row, int at, Record* record);
};

// Identifiers are kept to their 16 bits; the other numbers to 32.
unsigned short Identifier(unsigned long number) {
  return static_cast<unsigned short>(number & 0xFFFFu);
}
unsigned long Number32(unsigned long number) { return number & 0xFFFFFFFFul; }

// The number of field `at` handed to `set`, when it could be read.
template <typename Record, typename Set>
unsigned long ReadNumber(const RowView& row, int at, Record* record, Set set) {
  unsigned long number = 0;
  const unsigned long result = row.ReadFieldAt(at, &number);
  if (result == 1) set(record, number);
  return result;
}

// A number field written from the record's getter `get`, read into its
// setter `set` as an identifier or as a 32-bit number.
template <typename Record, auto get>
unsigned long WriteNumber(CXDataBaseL* table, int at, Record* record) {
  return table->WriteFieldAt(at, static_cast<unsigned long>((record->*get)()));
}
template <typename Record, auto set>
unsigned long ReadIdentifier(const RowView& row, int at, Record* record) {
  return ReadNumber(row, at, record, [](Record* r, unsigned long n) { (r->*set)(Identifier(n)); });
}
template <typename Record, auto set>
unsigned long ReadNumber32(const RowView& row, int at, Record* record) {
  return ReadNumber(row, at, record, [](Record* r, unsigned long n) { (r->*set)(Number32(n)); });
}

// Every table's first field is its record's identifier, written as the
// store's int.
template <typename Record>
unsigned long WriteId(CXDataBaseL* table, int at, Record* record) {
  return table->WriteFieldAt(at, static_cast<int>(record->GetID()));
}
template <typename Record>
unsigned long ReadId(const RowView& row, int at, Record* record) {
  return ReadIdentifier<Record, &Record::SetID>(row, at, record);
}

// The buffer is not cleared first: a text that was read is NUL-terminated
// within it, and one that was not is not handed on, so no byte of it that
// was not read can reach a record.
template <typename Record, typename Set>
unsigned long ReadText(const RowView& row, int at, Record* record, Set set) {
  char text[kTextBuffer];
  const unsigned long result = row.ReadFieldAt(at, text, kTextBuffer);
  if (result == 1) set(record, text);
  return result;
}

// --- services: identifier, data channel, address, type, data path list

unsigned long WriteAddress(CXDataBaseL* table, int at, CXCatalogSvc* record) {
  // Encoded afresh on every add, so the caller's record leaves with the
  // text that was stored.
  record->EncodeProtocolAddress();
  // The encoder writes exactly that many characters, none of them NUL.
  return table->WriteFieldAt(at, record->GetEncodedProtocolAddress(),
                             kEncodedProtocolAddressLength);
}
unsigned long ReadAddress(const RowView& row, int at, CXCatalogSvc* record) {
  return ReadText(row, at, record, [](CXCatalogSvc* r, const char* text) {
    // The address and the free flag are only in the encoded text; the
    // caller decodes it.
    r->SetEncodedProtocolAddress(text);
    r->SetProtocolAddress(0);
  });
}
unsigned long WritePaths(CXDataBaseL* table, int at, CXCatalogSvc* record) {
  unsigned short ids[kDataPathListEntries] = {};
  record->GetDataPathID(ids, sizeof ids);
  char paths[kDataPathListTextSize];
  const int length = DataPathListText(ids, paths);
  return table->WriteFieldAt(at, paths, static_cast<size_t>(length));
}
unsigned long ReadPaths(const RowView& row, int at, CXCatalogSvc* record) {
  return ReadText(row, at, record, [](CXCatalogSvc* r, const char* text) {
    unsigned short ids[kDataPathListEntries];
    ParseDataPathList(text, ids);
    r->SetDataPathID(ids, sizeof ids);
  });
}

// --- categories: identifier, parent, name, service, info file

unsigned long WriteName(CXDataBaseL* table, int at, CXCatalogCategory* record) {
  // Fetched whole and then cut to the field, so that a long name keeps its
  // start instead of being refused by the getter's first buffer. A name
  // beyond what the getter can hand out leaves the field empty.
  std::string name;
  if (FetchWhole(*record, &CXCatalogCategory::GetName, kTextBuffer, &name)) {
    name = CutToWidth(name, CatalogTableLayout(kCategoryTable).fields[2].width);
  }
  return table->WriteFieldAt(at, name.c_str());
}
unsigned long ReadName(const RowView& row, int at, CXCatalogCategory* record) {
  return ReadText(row, at, record,
                  [](CXCatalogCategory* r, const char* text) { r->SetName(text); });
}
unsigned long WriteInfoFile(CXDataBaseL* table, int at, CXCatalogCategory* record) {
  // The file-name part is taken from the whole info file, so a long
  // directory does not cost the name, and then cut to the field. A text
  // beyond what the getter can hand out leaves the field empty.
  std::string info_file;
  if (FetchWhole(*record, &CXCatalogCategory::GetInfoFile, kTextBuffer, &info_file)) {
    info_file =
        CutToWidth(InfoFileName(info_file), CatalogTableLayout(kCategoryTable).fields[4].width);
  }
  return table->WriteFieldAt(at, info_file.c_str());
}
unsigned long ReadInfoFile(const RowView& row, int at, CXCatalogCategory* record) {
  return ReadText(row, at, record,
                  [](CXCatalogCategory* r, const char* text) { r->SetInfoFile(text); });
}

// --- broadcasters: identifier, acronym

unsigned long WriteAcronym(CXDataBaseL* table, int at, CXBroadcaster* record) {
  return table->WriteFieldAt(at, record->GetAcronym());
}
unsigned long ReadAcronym(const RowView& row, int at, CXBroadcaster* record) {
  // An acronym the record refuses (empty, or longer than eight characters)
  // leaves its previous one; the row still counts as read.
  return ReadText(row, at, record, [](CXBroadcaster* r, const char* text) { r->SetAcronym(text); });
}

// --- data paths: identifier, broadcaster, data link type

unsigned long ReadLinkType(const RowView& row, int at, CXDataPath* record) {
  return ReadNumber(row, at, record, [](CXDataPath* r, unsigned long n) {
    r->SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(Number32(n)));
  });
}

// Each record's accessors by the place of their field in its table's
// layout (catalog_layout.cc), which is the file order, and the table's row
// order.
template <typename Record>
struct Access;
template <>
struct Access<CXCatalogSvc> {
  static const CatalogTable kTable = kServiceTable;
  static constexpr FieldAccess<CXCatalogSvc> kFields[] = {
      {WriteId<CXCatalogSvc>, ReadId<CXCatalogSvc>},
      {WriteNumber<CXCatalogSvc, &CXCatalogSvc::GetDataChannel>,
       ReadNumber32<CXCatalogSvc, &CXCatalogSvc::SetDataChannel>},
      {WriteAddress, ReadAddress},
      {WriteNumber<CXCatalogSvc, &CXCatalogSvc::GetServiceType>,
       ReadNumber32<CXCatalogSvc, &CXCatalogSvc::SetServiceType>},
      {WritePaths, ReadPaths}};
  static constexpr const unsigned char* kOrder = kServiceRowOrder;
  static constexpr size_t kCount = sizeof kServiceRowOrder;
};
template <>
struct Access<CXCatalogCategory> {
  static const CatalogTable kTable = kCategoryTable;
  static constexpr FieldAccess<CXCatalogCategory> kFields[] = {
      {WriteId<CXCatalogCategory>, ReadId<CXCatalogCategory>},
      {WriteNumber<CXCatalogCategory, &CXCatalogCategory::GetParentID>,
       ReadIdentifier<CXCatalogCategory, &CXCatalogCategory::SetParentID>},
      {WriteName, ReadName},
      {WriteNumber<CXCatalogCategory, &CXCatalogCategory::GetSvcID>,
       ReadIdentifier<CXCatalogCategory, &CXCatalogCategory::SetSvcID>},
      {WriteInfoFile, ReadInfoFile}};
  static constexpr const unsigned char* kOrder = kCategoryRowOrder;
  static constexpr size_t kCount = sizeof kCategoryRowOrder;
};
template <>
struct Access<CXBroadcaster> {
  static const CatalogTable kTable = kBroadcasterTable;
  static constexpr FieldAccess<CXBroadcaster> kFields[] = {
      {WriteId<CXBroadcaster>, ReadId<CXBroadcaster>}, {WriteAcronym, ReadAcronym}};
  static constexpr const unsigned char* kOrder = kBroadcasterRowOrder;
  static constexpr size_t kCount = sizeof kBroadcasterRowOrder;
};
template <>
struct Access<CXDataPath> {
  static const CatalogTable kTable = kDataPathTable;
  static constexpr FieldAccess<CXDataPath> kFields[] = {
      {WriteId<CXDataPath>, ReadId<CXDataPath>},
      {WriteNumber<CXDataPath, &CXDataPath::GetBroadcasterID>,
       ReadIdentifier<CXDataPath, &CXDataPath::SetBroadcasterID>},
      {WriteNumber<CXDataPath, &CXDataPath::GetDataLinkType>, ReadLinkType}};
  static constexpr const unsigned char* kOrder = kDataPathRowOrder;
  static constexpr size_t kCount = sizeof kDataPathRowOrder;
};

// Field K of the record's table, written to `table` or read from `row`.
// The accessor is known when this is compiled, so that a row costs no
// calls through pointers.
template <typename Record, size_t K>
unsigned long OneField(CXDataBaseL* table, const int* at, Record* record) {
  constexpr FieldAccess<Record> access = Access<Record>::kFields[K];
  return access.write(table, at[K], record);
}
template <typename Record, size_t K>
unsigned long OneField(const RowView& row, const int* at, Record* record) {
  constexpr FieldAccess<Record> access = Access<Record>::kFields[K];
  return access.read(row, at[K], record);
}

// The fields of the record's table in its row order, written or read,
// until one does not give 1: that field's result, or the last field's.
template <typename Record, typename Target, size_t... I>
unsigned long EachField(Target&& target, const int* at, Record* record, std::index_sequence<I...>) {
  using A = Access<Record>;
  unsigned long result = 1;
  if (!(((result = OneField<Record, A::kOrder[I]>(target, at, record)) == 1) && ...)) {
    return result;
  }
  return OneField<Record, A::kOrder[sizeof...(I)]>(target, at, record);
}

template <typename Record, typename Target>
unsigned long EachField(Target&& target, const int* at, Record* record) {
  return EachField(target, at, record, std::make_index_sequence<Access<Record>::kCount - 1>());
}

}  // namespace

bool FetchWhole(const CXCatalogCategory& record, CategoryTextGetter getter, unsigned short size,
                std::string* text) {
  std::string buffer(size, '\0');
  if ((record.*getter)(&buffer[0], size) == 0) {
    const unsigned short largest = 0xFFFF;
    buffer.assign(largest, '\0');
    if ((record.*getter)(&buffer[0], largest) == 0) return false;
  }
  *text = buffer.c_str();
  return true;
}

template <typename Record>
unsigned long AddRow(CatalogState* state, Record* record) {
  CatalogTableState& t = (*state)[Access<Record>::kTable];
  CXDataBaseL* table = t.table.get();
  if (table->AddRecord() == 0) return 0;
  if (EachField(table, t.fields.Find(table, Access<Record>::kTable), record) == 0) return 0;
  if (table->PerformChanges() == 0) return 0;
  return 1;
}

template <typename Record>
unsigned long WalkRow(CatalogState* state, Record* record, bool first) {
  if (record == nullptr) return 0;
  CatalogTableState& t = (*state)[Access<Record>::kTable];
  CXDataBaseL* table = t.table.get();
  if ((first ? table->GoTop() : table->GoNext()) != 1) return 0;
  const int* at = t.fields.Find(table, Access<Record>::kTable);
  return EachField(table->CurrentRow(), at, record);
}

template unsigned long AddRow(CatalogState*, CXCatalogSvc*);
template unsigned long AddRow(CatalogState*, CXCatalogCategory*);
template unsigned long AddRow(CatalogState*, CXBroadcaster*);
template unsigned long AddRow(CatalogState*, CXDataPath*);
template unsigned long WalkRow(CatalogState*, CXCatalogSvc*, bool);
template unsigned long WalkRow(CatalogState*, CXCatalogCategory*, bool);
template unsigned long WalkRow(CatalogState*, CXBroadcaster*, bool);
template unsigned long WalkRow(CatalogState*, CXDataPath*, bool);

}  // namespace orvanel
