// One record of a catalog as a JSON object in the description's schema,
// fields in the order the description lists them. The description writer
// and the catalog comparison both speak of records this way, so a change
// is shown exactly as `dump --json` would show the record.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_JSON_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_JSON_H_

#include <nlohmann/json.hpp>

#include "model/catalog_model.h"

namespace orvanel_cli {

nlohmann::ordered_json RecordJson(const Broadcaster& record);
nlohmann::ordered_json RecordJson(const DataPath& record);
// The address as a dotted quad; for a service read from a catalog whose
// encoded address fails its check, the text "fails its check" instead.
nlohmann::ordered_json RecordJson(const Service& record);
nlohmann::ordered_json RecordJson(const Category& record);

// The value as one line of JSON. Texts read from a broadcast catalog are
// bytes of the sender's code page and need not be UTF-8; such bytes are
// replaced rather than failing the whole output.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_RECORD_JSON_H_
