// A catalog as JSON, the description that `orvanel create` reads and
// `orvanel dump --json` writes:
//
//   {"server": 18,
//    "broadcasters": [{"id": 1, "acronym": "NORDSAT"}],
//    "dataPaths":    [{"id": 10, "broadcaster": 1, "linkType": 1}],
//    "services":     [{"id": 101, "address": "239.192.0.10", "free": true,
//                      "dataChannel": 1, "type": 1, "dataPaths": [10]}],
//    "categories":   [{"id": 1, "parent": 0, "name": "News", "service": 0,
//                      "infoFile": "news.htm"}]}
//
// "address" is a number, a dotted quad or "0x" and hexadecimal digits; "free" is true/false or 1/0.
// Required: "id" of every record, "acronym", "address". Everything else
// takes the record's default (free true, linkType 1, the rest 0 or empty),
// and every list may be left out.

#ifndef ORVANEL_TOOLS_ORVANEL_IO_CATALOG_JSON_H_
#define ORVANEL_TOOLS_ORVANEL_IO_CATALOG_JSON_H_

#include <memory>
#include <string>

#include "io/json_value.h"
#include "model/catalog_model.h"

namespace orvanel_cli {

struct Description {
  Catalog catalog;
  bool has_server = false;  // "server" was given
  // The text as read, kept for the places of what is found in it later.
  std::shared_ptr<const JsonValue> json;

  // Where the value at `path` starts in the text, as ":LINE:COLUMN", by the
  // path JsonPath (model/catalog_references.h) gives it ("services[2]",
  // "services[2].dataPaths[1]"); the record's place when the field is not
  // written out; "" for none.
  std::string PlaceOf(const std::string& path) const;
};

// Reads and checks a whole description (UTF-8). `source` names the input
// in messages, each with the line and column and the record and field.
// Bad input (Failure, exit 2): malformed JSON, a key given twice in one
// object, an unknown field, a number outside its field's range or with a
// fraction (one rule for all spellings, io/json_value.h), a text with a
// character code page 1252 cannot hold or longer than its field in bytes
// of 1252. The texts stay UTF-8 in the result. References between
// records are not looked at here: see model/catalog_references.h.
Description ReadCatalogJson(const std::string& text, const std::string& source);

// The catalog in the same schema, one record per line, addresses as dotted
// quads. A service whose address failed its check cannot be written: a
// Failure (exit 1) names it.
std::string WriteCatalogJson(const Catalog& catalog);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_IO_CATALOG_JSON_H_
