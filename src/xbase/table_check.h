// The store's own check of one table's two files, for `orvanel check` and
// the tests: what a reader would trip over and what a writer would mend,
// found by reading alone.

#ifndef ORVANEL_XBASE_TABLE_CHECK_H_
#define ORVANEL_XBASE_TABLE_CHECK_H_

#include <string>
#include <vector>

namespace orvanel {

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

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_CHECK_H_
