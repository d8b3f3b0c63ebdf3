#include "xbase/table_check.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/cdx/index_file.h"
#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"
#include "xbase/table_index.h"
#include "xbase/table_key.h"
#include "platform/env.h"
#include "xbase/table_lock.h"
#include "xbase/table_tag.h"

namespace orvanel {

namespace {

// How often an index that disagrees is read again while a writer holds its
// table, and the pause before each: a commit of ours changes it for a few
// microseconds, a page split for a little longer.
const int kIndexRereads = 8;
const auto kRereadPause = std::chrono::milliseconds(5);

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool HeldNow(const char* name) {
  bool in_use = false;
  return TableInUse(name, &in_use).ok() && in_use;
}

bool AnyError(const std::vector<TableFinding>& findings) {
  for (const TableFinding& f : findings) {
    if (f.severity == TableFinding::kError) return true;
  }
  return false;
}

// The index at `path` held against `table`: what opening it and its tag
// tell, appended to *findings. When its keys can be compared with the
// rows, *comparison is set, the index walked and kept in *index; the rows
// are compared by the caller's one pass over the data file.
void OpenIndex(const std::string& path, const TableFile& table, const TagDefinition* want,
               TableCheckHandler* handler, std::vector<TableFinding>* findings,
               std::unique_ptr<IndexFile>* index, std::unique_ptr<IndexComparison>* comparison) {
  auto report = [&](TableFinding::Severity severity, const std::string& text) {
    findings->push_back(TableFinding{severity, path, text});
  };
  IndexLayout layout;
  const Status opened = IndexFile::Open(path.c_str(), "", index, &layout);
  const unsigned long err = opened.code();
  if (err == system_error::kFileNotFound) {
    report(TableFinding::kError, kIndexMissing);
    return;
  }
  if (err != 0) {
    report(TableFinding::kError, err == system_error::kInvalidData
                                     ? UnsoundWords(layout)
                                     : "cannot be read (system error " + std::to_string(err) + ")");
    return;
  }
  if (handler != nullptr) handler->Index(layout);
  if (want != nullptr) {
    bool differs = false;
    for (const TagDifference& d : CompareTag(layout, *want)) {
      report(TableFinding::kError, d.text);
      differs = true;
    }
    // A writer or repair rebuilds it whatever its keys hold.
    if (differs) return;
  }
  TagDefinition tag = (*index)->tag();
  KeyRule rule;
  if (!layout.machine_order || !ResolveKey(tag, table.fields(), &rule)) {
    report(TableFinding::kWarning, "tag " + tag.name +
                                       " is not one the store evaluates; not "
                                       "compared with the data file");
    return;
  }
  if (tag.key_length != rule.key_length) {
    report(TableFinding::kError, KeyLengthWords(tag, rule.key_length));
    return;
  }
  if (tag.numeric != rule.numeric) (*index)->SetKeyType(rule.numeric);
  comparison->reset(new IndexComparison(**index, table, rule));
}

// The index findings of table `name` read afresh, data file and index, as
// a held table's index is read again.
bool IndexFindingsAgain(const std::string& name, const TagDefinition* want,
                        std::vector<TableFinding>* findings) {
  findings->clear();
  std::unique_ptr<TableFile> table;
  if (!TableFile::Open((name + ".dbf").c_str(), &table).ok()) return false;
  if (!table->whole()) return false;
  const std::string index_path = name + ".cdx";
  std::unique_ptr<IndexFile> index;
  std::unique_ptr<IndexComparison> comparison;
  OpenIndex(index_path, *table, want, nullptr, findings, &index, &comparison);
  if (!comparison) return true;
  RecordCursor cursor;
  for (uint32_t r = 0; r < table->record_count(); ++r) {
    const char* record = cursor.At(*table, r);
    if (record == nullptr) return false;
    comparison->Record(r, record);
  }
  std::string why;
  if (!comparison->Agrees(&why)) {
    findings->push_back(TableFinding{TableFinding::kError, index_path, DisagreementWords(why)});
  }
  return true;
}

}  // namespace

const char kEndMarkMissing[] = "no end mark after the last row";
const char kStructuralFlagMissing[] = "the structural index flag is not set";
const char kIndexInUse[] = "in use by another program: index not compared";

std::string PastCountWords(uint64_t bytes) {
  return Bytes(bytes) + " past the header's count (an unfinished commit)";
}

std::string PastRowsWords(uint32_t rows) {
  return std::to_string(rows) + " whole rows past the header's count";
}

std::string PackLeftoverWords(const std::string& file) {
  return "a killed pack left " + file + " beside the table";
}

std::string PartialRowWords(uint64_t bytes) { return Bytes(bytes) + " of a partial row after them"; }

TableCheckHandler::~TableCheckHandler() = default;

unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings) {
  return CheckTable(name, findings, nullptr);
}

unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings,
                         TableCheckHandler* handler, const TagDefinition* want) {
  if (name == nullptr) return system_error::kInvalidParameter;
  const bool held_before = HeldNow(name);
  const std::string data_path = std::string(name) + ".dbf";
  auto report = [&](TableFinding::Severity severity, const std::string& text) {
    findings->push_back(TableFinding{severity, data_path, text});
  };
  std::unique_ptr<TableFile> table;
  unsigned long err = TableFile::Open(data_path.c_str(), &table).code();
  if (err == system_error::kInvalidData) {
    report(TableFinding::kError,
           "not a sound data file (header, field descriptors or record length)");
    return 0;
  }
  if (err != 0) return err;
  if (!table->whole()) {
    const std::string counts = "holds " + std::to_string(table->record_count()) +
                               " whole rows, its header counts " +
                               std::to_string(table->header_count());
    // An engine's writer may count a row before it is there: beside a
    // writer, the rows that are there are judged.
    if (!held_before && !HeldNow(name)) {
      report(TableFinding::kError, counts + " (rows lost)");
      return 0;
    }
    report(TableFinding::kWarning, counts + " (its writer's rows not there yet)");
  }
  uint64_t past = 0;
  bool end_mark = false;
  err = table->ReadTail(&past, &end_mark).code();
  if (err != 0) {
    report(TableFinding::kError, "cannot be read (system error " + std::to_string(err) + ")");
    return 0;
  }
  if (!table->structural_flag()) report(TableFinding::kWarning, kStructuralFlagMissing);
  const bool hand_rows = handler != nullptr && handler->Fields(*table);

  const std::string index_path = std::string(name) + ".cdx";
  std::vector<TableFinding> index_findings;
  std::unique_ptr<IndexFile> index;
  std::unique_ptr<IndexComparison> comparison;
  OpenIndex(index_path, *table, want, handler, &index_findings, &index, &comparison);

  // One pass over the data file serves the index's comparison and the
  // handler alike.
  if (hand_rows || comparison) {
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
      index_findings.push_back(
          TableFinding{TableFinding::kError, index_path, DisagreementWords(why)});
    }
  }
  const bool held = held_before || HeldNow(name);

  // What follows the counted rows: a writer at work adds to it as we read.
  const uint32_t past_rows = past >= 2 * table->record_length() ? table->PastRows(past) : 0;
  if (past_rows != 0) {
    report(held ? TableFinding::kWarning : TableFinding::kError, PastRowsWords(past_rows));
    const uint64_t partial = past - static_cast<uint64_t>(past_rows) * table->record_length();
    if (partial != 0) {
      report(TableFinding::kWarning, PartialRowWords(partial));
    } else if (!end_mark) {
      report(TableFinding::kWarning, kEndMarkMissing);
    }
  } else if (past != 0) {
    report(TableFinding::kWarning, PastCountWords(past));
  } else if (!end_mark && table->whole()) {
    report(TableFinding::kWarning, kEndMarkMissing);
  }

  // A pack's temporaries, unless a writer is packing right now.
  if (!held) {
    for (const char* extension : {".dbf.tmp", ".cdx.tmp"}) {
      std::unique_ptr<File> temp;
      const std::string path = std::string(name) + extension;
      if (Env::Current()->OpenFile(path.c_str(), File::kReadOnly, &temp).ok()) {
        report(TableFinding::kWarning, PackLeftoverWords(BaseName(path)));
      }
    }
  }

  if (held && AnyError(index_findings)) {
    bool steady = false;
    for (int i = 0; i < kIndexRereads && !steady; ++i) {
      std::this_thread::sleep_for(kRereadPause);
      steady = IndexFindingsAgain(name, want, &index_findings) && !AnyError(index_findings);
    }
    if (!steady) index_findings.assign(1, TableFinding{TableFinding::kWarning, index_path, kIndexInUse});
  }
  findings->insert(findings->end(), index_findings.begin(), index_findings.end());
  return 0;
}

}  // namespace orvanel
