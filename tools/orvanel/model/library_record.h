// How the fields of the command's records go into and come out of the
// library's record classes (CXBroadcaster, CXDataPath, CXCatalogSvc,
// CXCatalogCategory), as the kinds' tables (model/record_fields.h) name
// them: Put and Take for a field the library keeps as one value behind a
// setter and a getter, and functions of their own for the rest — a text
// the getter copies into a buffer, the data path list, and the three
// fields a service's encoded protocol address carries. Texts are the
// tables' bytes here; catalog_store converts them.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_LIBRARY_RECORD_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_LIBRARY_RECORD_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "orvanel/Orvanel.h"

namespace orvanel_cli {

namespace library_record_detail {

template <typename Setter>
struct ArgumentOf;
template <typename Library, typename Result, typename Argument>
struct ArgumentOf<Result (Library::*)(Argument)> {
  using Type = Argument;
};

}  // namespace library_record_detail

// The value through `Set` (a setter that gives 1 when it takes it).
template <auto Set, typename Library, typename T>
bool Put(Library& record, const T& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return (record.*Set)(value.c_str()) == 1;
  } else {
    using Argument = typename library_record_detail::ArgumentOf<decltype(Set)>::Type;
    return (record.*Set)(static_cast<Argument>(value)) == 1;
  }
}

// The value `Get` gives.
template <auto Get, typename Library, typename T>
T Take(Library& record) {
  return static_cast<T>((record.*Get)());
}

// A text `Get` copies into the caller's buffer; the texts it serves are
// held to fewer bytes than the buffer's by the description's limits.
template <auto Get, typename Library>
std::string TakeCopied(Library& record) {
  char buffer[256] = {};
  (record.*Get)(buffer, sizeof buffer);
  return buffer;
}

std::string TakeAcronym(CXBroadcaster& record);

// The list ends at its first 0, and the record holds at most
// kMaxDataPaths (model/catalog_model.h).
bool PutDataPaths(CXCatalogSvc& record, const std::vector<uint16_t>& list);
std::vector<uint16_t> TakeDataPaths(CXCatalogSvc& record);

// A service read from a catalog has only its encoded protocol address,
// which gives the address and the free flag when it passes its check: the
// address is then 0, and free what the decoder leaves (true).
bool TakeAddressValid(CXCatalogSvc& record);
uint32_t TakeAddress(CXCatalogSvc& record);
bool TakeFree(CXCatalogSvc& record);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_LIBRARY_RECORD_H_
