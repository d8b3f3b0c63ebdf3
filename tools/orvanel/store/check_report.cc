// The findings of a check as an operator reads them and as a program does.

#include <nlohmann/json.hpp>
#include <string>

#include "base/printable.h"
#include "model/record_json.h"
#include "store/catalog_check.h"

namespace orvanel_cli {

namespace {

// "the category table CAT_0012", "svclut.txt". A table may be a name found
// in the directory (what an interrupted replacement left): shown as any
// name is, in text and JSON alike.
std::string Where(const CheckFinding& f) {
  std::string where = PrintableText(f.table);
  if (f.record != 0) {
    where += (f.table == "svclut.txt" ? ", line " : ", record ") + std::to_string(f.record);
  }
  if (!f.field.empty()) where += ", field " + PrintableText(f.field);
  return where;
}

std::string Count(size_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::string RenderFinding(const CheckFinding& f) {
  std::string line = std::string(f.severity == CheckFinding::kError ? "error: " : "warning: ") +
                     Where(f) + ": " + PrintableText(f.problem);
  if (!f.value.empty()) line += " [value: \"" + PrintableText(f.value) + "\"]";
  return line;
}

std::string RenderFindings(const CatalogCheck& check) {
  std::string out;
  size_t errors = 0;
  for (const CheckFinding& f : check.findings) {
    errors += f.severity == CheckFinding::kError ? 1 : 0;
    out += RenderFinding(f) + "\n";
  }
  if (!out.empty()) {
    out += Count(errors, "error") + ", " + Count(check.findings.size() - errors, "warning") + "\n";
  }
  return out;
}

std::string RenderFindingsJson(const CatalogCheck& check) {
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const CheckFinding& f : check.findings) {
    nlohmann::ordered_json one;
    one["severity"] = f.severity == CheckFinding::kError ? "error" : "warning";
    one["table"] =
        f.table.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(PrintableText(f.table));
    one["record"] = f.record == 0 ? nlohmann::ordered_json() : nlohmann::ordered_json(f.record);
    one["field"] =
        f.field.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(PrintableText(f.field));
    one["problem"] = PrintableText(f.problem);
    one["value"] = f.value.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(f.value);
    all.push_back(one);
  }
  return JsonText(all) + "\n";
}

}  // namespace orvanel_cli
