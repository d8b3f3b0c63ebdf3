/*
 * Opens the table for reading, then takes the writer role, which does the mending, and sorts
 * whichever step failed into a RepairOutcome.
 */
#include "xbase/table_repair.h"

#include "platform/system_error.h"
#include "xbase/table_state.h"

namespace orvanel {

RepairOutcome RepairTable(const char* name, const TagDefinition* layout_tag) {
  RepairOutcome outcome;
  TableState table;
  table.set_name(name);
  if (layout_tag != nullptr) table.set_layout_tag(*layout_tag);
  // Must come before BecomeWriter, which would otherwise mend only what an ordinary first write
  // does.
  table.set_repairing();
  const std::string data = std::string(name != nullptr ? name : "") + ".dbf";
  Status s = table.Open();
  if (!s.ok()) {
    outcome.error = s;
    outcome.file = data;
    if (s.code() == system_error::kInvalidData) {
      outcome.reason =
          table.unsound().empty() ? "rows the header counts are lost" : table.unsound();
    }
    return outcome;
  }
  s = table.BecomeWriter();
  // Copied out even when BecomeWriter failed. Close's status is dropped, so outcome.error tells
  // only of taking and mending the table.
  outcome.repairs = table.repairs();
  (void)table.Close();
  if (!s.ok()) {
    outcome.error = s;
    outcome.file = table.failed_file().empty() ? data : table.failed_file();
    // Both files taken, the table refused: not the system's doing.
    outcome.not_our_kind = table.failed_file().empty() && s.code() == system_error::kAccessDenied;
    if (s.code() == system_error::kInvalidData) {
      outcome.reason = "rows past the header's count that do not read as rows of the table";
    }
  }
  return outcome;
}

Status RepairTable(const char* name, std::vector<std::string>* repairs) {
  // The cast picks the overload above: a bare nullptr converts equally well to both pointer
  // parameters and would be ambiguous.
  RepairOutcome outcome = RepairTable(name, static_cast<const TagDefinition*>(nullptr));
  *repairs = outcome.repairs;
  return outcome.error;
}

}  // namespace orvanel
