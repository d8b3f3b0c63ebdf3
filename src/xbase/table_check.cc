#include "xbase/table_check.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/env.h"
#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/cdx/index_file.h"
#include "xbase/coding.h"
#include "xbase/dbf/record_cursor.h"
#include "xbase/dbf/table_file.h"
#include "xbase/file_status.h"
#include "xbase/table_index.h"
#include "xbase/table_key.h"
#include "xbase/table_lock.h"
#include "xbase/table_tag.h"

namespace orvanel {

namespace {

// How often an index that disagrees is read again while a writer holds its
// table, and the pause before each: a commit of ours changes it for a few
// microseconds, a page split for a little longer.
const int kIndexRereads = 8;
const auto kRereadPause = std::chrono::milliseconds(5);

// How often a table that changed while it was read is read again, with a
// pause growing by this much before each: long enough for a writer's short
// run of commits to end, short enough that a check beside a writer that
// never pauses gives up soon.
const int kReadings = 12;
const auto kReadingPause = std::chrono::milliseconds(2);

// What tells one moment of a table from another without reading it: its
// data file's header and size, its index's header and size, and whether a
// writer holds it. Every commit changes the data file's count and size; a
// writer's run that begins and ends between two probes changes them too.
struct Moment {
  Status data, index;
  uint64_t data_size = 0, index_size = 0;
  std::string data_head, index_head;

  // The files alone: a writer that came or went without changing them
  // changed nothing the reading saw.
  bool operator==(const Moment& o) const {
    return data.code() == o.data.code() && index.code() == o.index.code() &&
           data_size == o.data_size && index_size == o.index_size && data_head == o.data_head &&
           index_head == o.index_head;
  }
};

uint32_t HeadCount(const std::string& head) {
  if (head.size() < 8) return 0;
  return LoadLe32(reinterpret_cast<const uint8_t*>(head.data()) + 4);
}

// Whether the table only grew from moment `a` to `b`: its data file's
// header the same but for its date and a count as large or larger, the file
// as long or longer. A writer appending does that, and changes the index in
// place; the rows counted at `a` stand as they were.
bool OnlyGrew(const Moment& a, const Moment& b) {
  if (!a.data.ok() || !b.data.ok() || !a.index.ok() || !b.index.ok()) return false;
  if (a.data_head.size() != 32 || b.data_head.size() != 32) return false;
  return a.data_head[0] == b.data_head[0] && a.data_head.compare(8, 24, b.data_head, 8, 24) == 0 &&
         HeadCount(b.data_head) >= HeadCount(a.data_head) && b.data_size >= a.data_size;
}

// The first `n` bytes and the size of the file at `path`.
Status ProbeFile(const std::string& path, size_t n, uint64_t* size, std::string* head) {
  std::unique_ptr<File> file;
  Status s = Env::Current()->OpenFile(path.c_str(), File::kReadOnly, &file);
  if (!s.ok()) return s;
  head->assign(n, '\0');
  size_t got = 0;
  s = file->Read(0, &(*head)[0], n, &got);
  head->resize(got);
  if (s.ok()) s = file->Size(size);
  return s;
}

bool HeldNow(const char* name);

Moment Probe(const std::string& name) {
  Moment m;
  // The header's date, count, lengths and flags; the index's root, free
  // list and change counter.
  m.data = ProbeFile(name + ".dbf", 32, &m.data_size, &m.data_head);
  m.index = ProbeFile(name + ".cdx", 32, &m.index_size, &m.index_head);
  return m;
}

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
  const Status s = IndexFile::Open(path.c_str(), "", index, &layout);
  if (s.code() == system_error::kFileNotFound) {
    report(TableFinding::kError, kIndexMissing);
    return;
  }
  if (!s.ok()) {
    report(TableFinding::kError,
           s.code() == system_error::kInvalidData ? UnsoundWords(layout)
           : s.code() == system_error::kNotPlainFile
               ? "is a pipe or a device, not a plain file"
               : "cannot be read (system error " + std::to_string(s.code()) + ")");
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
const char kTableChanging[] =
    "in use by another program, which changed it on every reading: not judged";

std::string PastCountWords(uint64_t bytes) {
  return Bytes(bytes) + " past the header's count (an unfinished commit)";
}

std::string PastRowsWords(uint32_t rows) {
  return std::to_string(rows) + " whole rows past the header's count";
}

std::string PackLeftoverWords(const std::string& file) {
  return "a killed pack left " + file + " beside the table";
}

std::string PartialRowWords(uint64_t bytes) {
  return Bytes(bytes) + " of a partial row after them";
}

TableCheckHandler::~TableCheckHandler() = default;

Status CheckTable(const char* name, std::vector<TableFinding>* findings) {
  return CheckTable(name, findings, nullptr);
}

namespace {

// The check of one table, step by step; each step appends its findings.
class TableCheck {
 public:
  TableCheck(const char* name, std::vector<TableFinding>* findings)
      : name_(name), data_path_(name_ + ".dbf"), index_path_(name_ + ".cdx"), findings_(findings) {}

  // Whether a writer is at work on the table: it grew while it was read
  // (WriterSeen), or a writer holds it now. Asked only where the answer
  // turns an error into a writer's work in progress, and once: asking reads
  // the system's list of locks, which costs more than the rest of a check.
  bool Held() {
    if (!asked_) {
      held_ = held_ || HeldNow(name_.c_str());
      asked_ = true;
    }
    return held_;
  }
  void WriterSeen() { held_ = true; }

  // The data file opened and its header judged: false when the check
  // ends there (*result then says whether it ran).
  bool OpenData(Status* result);
  // The data file's tail and flag.
  bool ReadTail();
  // One pass over the data file, for the index's comparison and the
  // handler alike; false when a row cannot be read.
  bool ReadRows(TableCheckHandler* handler, IndexComparison* comparison);
  // The index's comparison with the rows read, entries for records up to
  // `later` being a writer's later commits.
  void Compare(IndexComparison* comparison, uint32_t later);
  // What follows the counted rows: a writer at work adds to it as we read.
  void JudgeTail();
  // The index's disagreement that only an unfinished commit's key makes,
  // its row there past the count: a warning, as the row alone is.
  void ForgiveUnfinishedCommit(const IndexComparison* comparison);
  // A pack's temporaries, unless a writer is packing right now.
  void FindPackLeftovers();
  // The index findings, read again while a writer holds the table and
  // they disagree.
  void Settle(const TagDefinition* want);

  const std::string& index_path() const { return index_path_; }
  const TableFile& table() const { return *table_; }
  std::vector<TableFinding>* index_findings() { return &index_findings_; }

 private:
  void Report(TableFinding::Severity severity, const std::string& text) {
    findings_->push_back(TableFinding{severity, data_path_, text});
  }

  const std::string name_, data_path_, index_path_;
  std::vector<TableFinding>* findings_;
  bool held_ = false, asked_ = false;
  std::unique_ptr<TableFile> table_;
  uint64_t past_ = 0;
  bool end_mark_ = false;
  std::vector<TableFinding> index_findings_;
};

bool TableCheck::OpenData(Status* result) {
  std::string unsound;
  *result = TableFile::Open(data_path_.c_str(), &table_, &unsound);
  if (result->code() == system_error::kInvalidData) {
    Report(TableFinding::kError,
           "not a sound data file" + (unsound.empty() ? std::string() : ": " + unsound));
    *result = Status();
    return false;
  }
  if (!result->ok()) return false;
  if (!table_->whole()) {
    const std::string counts = "holds " + std::to_string(table_->record_count()) +
                               " whole rows, its header counts " +
                               std::to_string(table_->header_count());
    // An engine's writer may count a row before it is there: beside a
    // writer, the rows that are there are judged.
    if (!Held()) {
      Report(TableFinding::kError, counts + " (rows lost)");
      return false;
    }
    Report(TableFinding::kWarning, counts + " (its writer's rows not there yet)");
  }
  return true;
}

void TableCheck::Compare(IndexComparison* comparison, uint32_t later) {
  if (comparison == nullptr) return;
  comparison->AllowLater(later);
  std::string why;
  if (!comparison->Agrees(&why)) {
    index_findings_.push_back(
        TableFinding{TableFinding::kError, index_path_, DisagreementWords(why)});
  }
}

bool TableCheck::ReadTail() {
  const Status s = table_->ReadTail(&past_, &end_mark_);
  if (!s.ok()) {
    Report(TableFinding::kError, "cannot be read (system error " + std::to_string(s.code()) + ")");
    return false;
  }
  if (!table_->structural_flag()) Report(TableFinding::kWarning, kStructuralFlagMissing);
  return true;
}

bool TableCheck::ReadRows(TableCheckHandler* handler, IndexComparison* comparison) {
  RecordCursor cursor;
  for (uint32_t r = 0; r < table_->record_count(); ++r) {
    const char* record = cursor.At(*table_, r);
    if (record == nullptr) {
      Report(TableFinding::kError, "row " + std::to_string(r + 1) + " cannot be read");
      return false;
    }
    if (comparison != nullptr) comparison->Record(r, record);
    if (handler != nullptr) handler->Record(r, record);
  }
  return true;
}

void TableCheck::JudgeTail() {
  const TableFile& table = *table_;
  const uint32_t past_rows = past_ >= 2 * table.record_length() ? table.PastRows(past_) : 0;
  if (past_rows != 0) {
    Report(Held() ? TableFinding::kWarning : TableFinding::kError, PastRowsWords(past_rows));
    const uint64_t partial = past_ - static_cast<uint64_t>(past_rows) * table.record_length();
    if (partial != 0) {
      Report(TableFinding::kWarning, PartialRowWords(partial));
    } else if (!end_mark_) {
      Report(TableFinding::kWarning, kEndMarkMissing);
    }
  } else if (past_ != 0) {
    Report(TableFinding::kWarning, PastCountWords(past_));
  } else if (!end_mark_ && table.whole()) {
    Report(TableFinding::kWarning, kEndMarkMissing);
  }
}

void TableCheck::ForgiveUnfinishedCommit(const IndexComparison* comparison) {
  const uint64_t row = table_->record_length();
  if (comparison == nullptr || !comparison->OnlyUnfinishedCommit() || past_ < row ||
      past_ >= 2 * row) {
    return;
  }
  for (TableFinding& f : index_findings_) f.severity = TableFinding::kWarning;
}

void TableCheck::FindPackLeftovers() {
  for (const char* extension : {".dbf.tmp", ".cdx.tmp"}) {
    std::unique_ptr<File> temp;
    const std::string path = name_ + extension;
    if (Env::Current()->OpenFile(path.c_str(), File::kReadOnly, &temp).ok() && !Held()) {
      Report(TableFinding::kWarning, PackLeftoverWords(BaseName(path)));
    }
  }
}

void TableCheck::Settle(const TagDefinition* want) {
  if (AnyError(index_findings_) && Held()) {
    bool steady = false;
    for (int i = 0; i < kIndexRereads && !steady; ++i) {
      std::this_thread::sleep_for(kRereadPause);
      steady = IndexFindingsAgain(name_, want, &index_findings_) && !AnyError(index_findings_);
    }
    if (!steady) {
      index_findings_.assign(1, TableFinding{TableFinding::kWarning, index_path_, kIndexInUse});
    }
  }
  findings_->insert(findings_->end(), index_findings_.begin(), index_findings_.end());
}

// One reading of table `name` from the moment `before`: its findings in
// *findings, once the moment after it was probed and found the same, or
// only grown by a writer's commits (else *steady is false and *findings
// says nothing that holds).
Status ReadOnce(const std::string& name, const Moment& before, std::vector<TableFinding>* findings,
                TableCheckHandler* handler, const TagDefinition* want, bool* steady) {
  TableCheck check(name.c_str(), findings);
  Status result;
  bool read = check.OpenData(&result) && check.ReadTail();
  std::unique_ptr<IndexFile> index;
  std::unique_ptr<IndexComparison> comparison;
  if (read) {
    const bool hand_rows = handler != nullptr && handler->Fields(check.table());
    OpenIndex(check.index_path(), check.table(), want, handler, check.index_findings(), &index,
              &comparison);
    if ((hand_rows || comparison) &&
        !check.ReadRows(hand_rows ? handler : nullptr, comparison.get())) {
      read = false;
      result = Status();
    }
  }
  const Moment after = Probe(name);
  const bool grew = !(before == after) && OnlyGrew(before, after);
  *steady = before == after || grew;
  if (!*steady || !read) return result;
  // A writer that committed between the probes was at work as much as one
  // that holds the table now.
  if (grew) check.WriterSeen();
  const uint32_t counted = HeadCount(after.data_head);
  check.Compare(comparison.get(), grew && counted < UINT32_MAX ? counted + 1 : 0);
  check.JudgeTail();
  check.ForgiveUnfinishedCommit(comparison.get());
  check.FindPackLeftovers();
  check.Settle(want);
  return Status();
}

}  // namespace

void TableCheckHandler::Again() {}

Status CheckTable(const char* name, std::vector<TableFinding>* findings, TableCheckHandler* handler,
                  const TagDefinition* want) {
  if (name == nullptr) return InvalidParameter();
  // A table read while a writer commits would show an early count beside a
  // later index: it is judged only as it stood at one moment, the same
  // before its reading as after it, and read again while it moves.
  for (int reading = 1;; ++reading) {
    const Moment before = Probe(name);
    std::vector<TableFinding> found;
    bool steady = false;
    const Status result = ReadOnce(name, before, &found, handler, want, &steady);
    if (steady) {
      findings->insert(findings->end(), found.begin(), found.end());
      return result;
    }
    if (handler != nullptr) handler->Again();
    if (reading == kReadings) break;
    std::this_thread::sleep_for(kReadingPause * reading);
  }
  findings->push_back(
      TableFinding{TableFinding::kWarning, std::string(name) + ".dbf", kTableChanging});
  return Status();
}

}  // namespace orvanel
