#include "xbase/table_check.h"

#include <memory>
#include <string>

#include "platform/system_error.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_index.h"
#include "xbase/table_key.h"

namespace orvanel {

namespace {

// What the index at `path` is, with the findings of its header and tag.
// When its keys can be compared with `table`'s rows, *index and
// *comparison are set, the index walked; the rows are compared by the
// caller's one pass over the data file.
void OpenIndex(const std::string& path, const TableFile& table, TableCheckHandler* handler,
               std::vector<TableFinding>* findings, std::unique_ptr<IndexFile>* index,
               std::unique_ptr<IndexComparison>* comparison) {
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
  index->reset(opened);
  if (handler != nullptr) handler->Index(layout);
  TagDefinition tag = (*index)->tag();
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
  if (tag.numeric != rule.numeric) (*index)->SetKeyType(rule.numeric);
  comparison->reset(new IndexComparison(**index, table, rule));
}

}  // namespace

TableCheckHandler::~TableCheckHandler() = default;

unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings) {
  return CheckTable(name, findings, nullptr);
}

unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings,
                         TableCheckHandler* handler) {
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
    handler = nullptr;
  } else if (trailing > 1) {
    report(TableFinding::kWarning,
           std::to_string(trailing) +
               " bytes past the rows the header counts (an unfinished commit; "
               "the next writer drops them)");
  }
  const bool hand_rows = handler != nullptr && handler->Fields(*table);

  const std::string index_path = std::string(name) + ".cdx";
  std::unique_ptr<IndexFile> index;
  std::unique_ptr<IndexComparison> comparison;
  OpenIndex(index_path, *table, handler, findings, &index, &comparison);
  if (!hand_rows && !comparison) return 0;

  // One pass over the data file serves the index's comparison and the
  // handler alike.
  RecordCursor cursor;
  for (uint32_t r = 0; r < table->record_count(); ++r) {
    const char* record = cursor.At(*table, r);
    if (record == nullptr) {
      report(TableFinding::kError, "row " + std::to_string(r + 1) + " cannot be read");
      return 0;
    }
    if (comparison) comparison->Record(r, record);
    if (hand_rows) handler->Record(r, record);
  }
  std::string why;
  if (comparison && !comparison->Agrees(&why)) {
    findings->push_back(
        TableFinding{TableFinding::kError, index_path, "disagrees with the data file: " + why});
  }
  return 0;
}

}  // namespace orvanel
