// What one entry of a record kind's table (model/record_fields.h) says of a
// field, for each part of the command that handles records field by field:
// its name in a description, the kind of value and its limits for reading
// one, how a description writes it, the columns it prints, and how it goes
// into and comes out of the library's record class. Each part walks the
// table with ForEachField and asks the entry; none lists the fields again.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELD_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELD_H_

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "model/catalog_model.h"

namespace orvanel_cli {

// What a field holds, which decides how a description's value is read and
// checked, and how a column shows it unless the field says otherwise.
enum class ValueKind {
  kIdentifier,      // 0 to 65535
  kNumber,          // 0 to the field's largest value
  kText,            // in code page 1252, fewest to most bytes
  kFlag,            // true/false, or 1/0
  kAddress,         // a protocol address: a number, a dotted quad or "0x" and hex digits
  kIdentifierList,  // identifiers other than 0, at most the field's count
};

// Numbers are right-aligned in a printed table, everything else left.
enum class Align { kLeft, kRight };

constexpr Align AlignOf(ValueKind kind) {
  return kind == ValueKind::kIdentifier || kind == ValueKind::kNumber || kind == ValueKind::kAddress
             ? Align::kRight
             : Align::kLeft;
}

// A printed column that shows a record in a way of its own.
template <typename Record>
struct Column {
  const char* heading;
  Align align;
  std::string (*cell)(const Record& record);
};

// The library's record class of each record kind, named beside its table.
template <typename Record>
struct LibraryRecord;

template <typename Record, typename T>
struct RecordField {
  using Library = typename LibraryRecord<Record>::Type;

  const char* name;  // in a description, in messages and in a comparison
  T Record::*member;
  ValueKind kind;

  // Reading a description. A field that is not required and not given
  // keeps the record's default (catalog_model.h).
  bool required = false;
  size_t min = 0;  // a text: its fewest bytes in code page 1252
  size_t max = 0;  // a number: its largest value; a text: its most bytes; a list: its entries
  const char* entries = nullptr;  // a list: what its entries identify ("data path")

  // Writing a description. false for what the records compare but a
  // description does not hold (and so does not read either).
  bool described = true;
  nlohmann::ordered_json (*json)(const Record&) = nullptr;  // null: the value as it is

  // Printing: one column headed `heading` that shows the value as its
  // kind shows it, or the field's own `columns` instead; neither: none.
  const char* heading = nullptr;
  const Column<Record>* columns = nullptr;
  size_t column_count = 0;

  // Storing: how the value goes into the library's record (false: the
  // record refuses it) and comes out of it. Texts are the tables' bytes.
  // Null: the field does not go in, or does not come out, by itself.
  bool (*put)(Library&, const T&) = nullptr;
  T (*take)(Library&) = nullptr;

  constexpr RecordField Required() const {
    RecordField field = *this;
    field.required = true;
    return field;
  }
  constexpr RecordField Undescribed() const {
    RecordField field = *this;
    field.described = false;
    return field;
  }
  constexpr RecordField DescribedAs(nlohmann::ordered_json (*as)(const Record&)) const {
    RecordField field = *this;
    field.json = as;
    return field;
  }
  constexpr RecordField Printed(const char* title) const {
    RecordField field = *this;
    field.heading = title;
    return field;
  }
  template <size_t N>
  constexpr RecordField Printed(const Column<Record> (&own)[N]) const {
    RecordField field = *this;
    field.columns = own;
    field.column_count = N;
    return field;
  }
  constexpr RecordField Stored(bool (*in)(Library&, const T&), T (*out)(Library&)) const {
    RecordField field = *this;
    field.put = in;
    field.take = out;
    return field;
  }
};

// The fields by kind, with the limits the tables set (catalog_model.h).

template <typename Record>
constexpr RecordField<Record, uint16_t> Identifier(const char* name, uint16_t Record::*member) {
  return {name, member, ValueKind::kIdentifier, false, 0, kMaxIdentifier};
}

template <typename Record>
constexpr RecordField<Record, uint32_t> Number(const char* name, uint32_t Record::*member) {
  return {name, member, ValueKind::kNumber, false, 0, kMaxFieldNumber};
}

template <typename Record>
constexpr RecordField<Record, std::string> Text(const char* name, std::string Record::*member,
                                                size_t min, size_t max) {
  return {name, member, ValueKind::kText, false, min, max};
}

template <typename Record>
constexpr RecordField<Record, bool> Flag(const char* name, bool Record::*member) {
  return {name, member, ValueKind::kFlag};
}

template <typename Record>
constexpr RecordField<Record, uint32_t> Address(const char* name, uint32_t Record::*member) {
  return {name, member, ValueKind::kAddress, false, 0, 0xFFFFFFFFu};
}

template <typename Record>
constexpr RecordField<Record, std::vector<uint16_t>> IdentifierList(
    const char* name, std::vector<uint16_t> Record::*member, size_t max, const char* entries) {
  return {name, member, ValueKind::kIdentifierList, false, 0, max, entries};
}

template <typename Record>
struct RecordKind;

// Calls visit(field) for each field of Record, in its table's order.
template <typename Record, typename Visit>
void ForEachField(Visit visit) {
  std::apply([&visit](const auto&... field) { (visit(field), ...); }, RecordKind<Record>::kFields);
}

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_FIELD_H_
