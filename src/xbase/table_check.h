// The store's own check of one table's two files, for `orvanel check` and
// the tests: what a reader would trip over and what a writer would mend,
// found by reading alone.

#ifndef ORVANEL_XBASE_TABLE_CHECK_H_
#define ORVANEL_XBASE_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel {

class TableFile;
struct IndexLayout;

struct TableFinding {
  enum Severity {
    kWarning,  // reads fine; the next writer tidies it
    kError     // rows lost or wrong, or an index that would mislead
  };
  Severity severity;
  std::string file;  // the file concerned: the table name and ".dbf" or ".cdx"
  std::string text;  // what is wrong, in a sentence without a final stop
};

// Checks table `name` (a path without extension) without changing, locking
// or creating anything, and appends to *findings what it finds; none for
// a sound table.
//
// The data file: an unsound header, field descriptors or record length,
// fewer whole rows than the header counts, and one byte after the rows
// that is not the end mark are errors; more bytes past the rows the header
// counts (an unfinished commit) are a warning. The index, when the data file is sound: missing
// or not a sound compact compound index, or disagreeing with the data file
// (every row the tag holds, deleted rows out when it filters them, once,
// with its key, in key order, and nothing else), are errors; a tag the
// store cannot evaluate is a warning that it was not compared.
//
// 0 when the check ran (whatever it found); else the system error code of
// a data file that cannot be opened at all (2 when it is missing), with
// nothing appended.
unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings);

// What a caller that checks more of a table than the store does learns
// during the store's check, so that each file is read once: the data
// file's fields, what its index holds and its records, handed over only
// when the data file's header, length and end are sound.
class TableCheckHandler {
 public:
  virtual ~TableCheckHandler();

  // The data file, before its records. False: hand no records.
  virtual bool Fields(const TableFile& table) = 0;
  // What the index holds, when it opened (sound or not in its keys).
  virtual void Index(const IndexLayout& layout) = 0;
  // Each record in record order, deleted ones too, with its 0-based
  // number; `record` (record_length bytes, deletion flag first) is valid
  // during the call. A record that cannot be read ends them, and is an
  // error on the data file.
  virtual void Record(uint32_t r, const char* record) = 0;
};

// The same check, telling `handler` along the way.
unsigned long CheckTable(const char* name, std::vector<TableFinding>* findings,
                         TableCheckHandler* handler);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_CHECK_H_
