// The fields that a description or a printed table shows in a way of its
// own, as the kinds' tables (model/record_fields.h) name them. A service
// read from a catalog whose encoded protocol address fails its check has
// no address and no free flag to show: the description refuses to write
// it, and the printed table says so in the address's columns.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_VIEWS_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_VIEWS_H_

#include <nlohmann/json.hpp>
#include <string>

#include "model/catalog_model.h"

namespace orvanel_cli {

// A dotted quad, or the text "fails its check".
nlohmann::ordered_json AddressJson(const Service& service);

// The address as decimal, as hexadecimal ("0xef010203") and as a dotted
// quad; "-", "fails check" and "-" when it fails its check.
std::string AddressDecimalCell(const Service& service);
std::string AddressHexCell(const Service& service);
std::string AddressDottedQuadCell(const Service& service);
// "yes" or "no"; "-" when the address that carries it fails its check.
std::string FreeCell(const Service& service);

std::string ParentCell(const Category& category);
// What the three identifiers make the node: "category", "service" (an
// entry that places one) or "undefined" (identifier 0).
std::string KindCell(const Category& category);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_VIEWS_H_
