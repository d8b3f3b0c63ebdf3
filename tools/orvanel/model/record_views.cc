/*
 * These functions turn single fields of a service or category into JSON or table text. The service
 * ones test address_valid before using the address or free flag, so values that failed the check
 * never show as real ones.
 */
#include "model/record_views.h"

#include "model/address_text.h"

namespace orvanel_cli {

nlohmann::ordered_json AddressJson(const Service& s) {
  return s.address_valid ? nlohmann::ordered_json(DottedQuad(s.address))
                         : nlohmann::ordered_json("fails its check");
}

std::string AddressDecimalCell(const Service& s) {
  return s.address_valid ? std::to_string(s.address) : "-";
}

std::string AddressHexCell(const Service& s) {
  return s.address_valid ? Hex32(s.address) : "fails check";
}

std::string AddressDottedQuadCell(const Service& s) {
  return s.address_valid ? DottedQuad(s.address) : "-";
}

std::string FreeCell(const Service& s) {
  if (!s.address_valid) return "-";
  return s.free ? "yes" : "no";
}

std::string ParentCell(const Category& c) { return std::to_string(c.parent); }

std::string KindCell(const Category& c) {
  // Tested first, so identifier 0 gives "undefined" whatever the parent and service identifiers
  // are.
  if (c.id == 0) return "undefined";
  return IsServiceEntry(c) ? "service" : "category";
}

}  // namespace orvanel_cli
