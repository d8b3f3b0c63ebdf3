#include "xbase/table_check.h"

#include <memory>
#include <string>

#include "platform/system_error.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_index.h"
#include "xbase/table_key.h"

namespace orvanel {

namespace {

// Appends the findings of the index at `path` against `table`.
void CheckIndex(const std::string& path, const TableFile& table,
                std::vector<TableFinding>* findings) {
  auto report = [&](TableFinding::Severity severity, const std::string& text) {
    findings->push_back(TableFinding{severity, path, text});
  };
  IndexFile* opened = nullptr;
  IndexLayout layout;
  unsigned long err = IndexFile::Open(path.c_str(), "", false, &opened, &layout);
  if (err == system_error::kFileNotFound) {
    report(TableFinding::kError, "missing");
    return;
  }
  if (err != 0) {
    report(TableFinding::kError, err == system_error::kInvalidData
                                     ? "not a sound compact compound index"
                                     : "cannot be read (system error " + std::to_string(err) + ")");
    return;
  }
  std::unique_ptr<IndexFile> index(opened);
  TagDefinition tag = index->tag();
  KeyRule rule;
  if (!layout.machine_order || !ResolveKey(tag, table.fields(), &rule)) {
    report(TableFinding::kWarning, "tag " + tag.name +
                                       " is not one the store evaluates; not "
                                       "compared with the data file");
    return;
  }
  if (tag.key_length != rule.key_length) {
    report(TableFinding::kError,
           "tag " + tag.name + " has keys of " + std::to_string(tag.key_length) +
               " bytes, its key field gives " + std::to_string(rule.key_length));
    return;
  }
  if (tag.numeric != rule.numeric) index->SetKeyType(rule.numeric);
  std::string why;
  if (!IndexAgrees(*index, table, rule, &why)) {
    report(TableFinding::kError, "disagrees with the data file: " + why);
  }
}

}  // namespace

unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings) {
  if (name == nullptr) return system_error::kInvalidParameter;
  const std::string data_path = std::string(name) + ".dbf";
  auto report = [&](TableFinding::Severity severity, const std::string& text) {
    findings->push_back(TableFinding{severity, data_path, text});
  };
  TableFile* opened = nullptr;
  unsigned long err = TableFile::Open(data_path.c_str(), false, &opened);
  if (err == kErrorInvalidData) {
    report(TableFinding::kError,
           "not a sound data file (header, field descriptors or record length)");
    return 0;
  }
  if (err != 0) return err;
  std::unique_ptr<TableFile> table(opened);
  if (!table->whole()) {
    report(TableFinding::kError, "holds " + std::to_string(table->record_count()) +
                                     " whole rows, its header counts " +
                                     std::to_string(table->header_count()) + " (rows lost)");
    return 0;
  }
  uint64_t trailing = 0;
  bool end_mark = false;
  err = table->ReadTail(&trailing, &end_mark);
  if (err != 0) {
    report(TableFinding::kError, "cannot be read (system error " + std::to_string(err) + ")");
    return 0;
  }
  // No end mark at all is sound: some engines write none.
  if (trailing == 1 && !end_mark) {
    report(TableFinding::kError, "the byte after the last row is not the end mark");
  } else if (trailing > 1) {
    report(TableFinding::kWarning,
           std::to_string(trailing) +
               " bytes past the rows the header counts (an unfinished commit; "
               "the next writer drops them)");
  }
  CheckIndex(std::string(name) + ".cdx", *table, findings);
  return 0;
}

}  // namespace orvanel
