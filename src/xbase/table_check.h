// The store's own check of one table's two files, for `orvanel check` and
// the tests: what a reader would trip over and what a writer would mend,
// found by reading alone. What it reports and what a writer or a repair
// mends (xbase/table_repair.h) are told in the same words: each repair
// names the finding it mends.

#ifndef ORVANEL_XBASE_TABLE_CHECK_H_
#define ORVANEL_XBASE_TABLE_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace orvanel {

class TableFile;
struct IndexLayout;
struct TagDefinition;

struct TableFinding {
  enum Severity {
    kWarning,  // reads fine; the next writer tidies it
    kError     // rows lost or wrong, or an index that would mislead
  };
  Severity severity;
  std::string file;  // the file concerned: the table name and ".dbf" or ".cdx"
  std::string text;  // what is wrong, in a sentence without a final stop
};

// The data file findings, in the words both the check and repair use.
// "36 bytes past the header's count (an unfinished commit)": at most one
// row's worth, what a writer killed inside a commit leaves.
std::string PastCountWords(uint64_t bytes);
// "3 whole rows past the header's count": rows another writer left, which
// an engine that takes the count from the file's size shows.
std::string PastRowsWords(uint32_t rows);
// "20 bytes of a partial row after them"
std::string PartialRowWords(uint64_t bytes);
extern const char kEndMarkMissing[];         // "no end mark after the last row"
extern const char kStructuralFlagMissing[];  // "the structural index flag is not set"
// "a killed pack left T.dbf.tmp beside the table" (`file` without its
// directory)
std::string PackLeftoverWords(const std::string& file);
// The one finding on an index that changed while it was read.
extern const char kIndexInUse[];  // "in use by another program: index not compared"
// The one finding on a table that changed on every one of the check's
// readings of it (a warning on its data file).
extern const char kTableChanging[];

// Checks table `name` (a path without extension) without changing, locking
// or creating anything, and appends to *findings what it finds; none for
// a sound table.
//
// The data file: an unsound header, field descriptors or record length,
// fewer whole rows than the header counts, and two or more whole rows past
// the count (PastRowsWords) are errors. Up to one row's worth past the
// count (an unfinished commit, not counting one end mark that ends the
// file), no end mark, the structural index flag not set and the
// temporaries of a killed pack beside the table are warnings: the next
// writer mends them. The index, when the data file is sound:
// missing or not a sound compact compound index, its tag other than
// `want` (CompareTag; when `want` is given), or disagreeing with the data
// file (every row the tag holds, deleted rows out when it filters them,
// once, with its key, in key order, and nothing else), are errors; a tag
// the store cannot evaluate is a warning that it was not compared.
//
// A commit cut short after its key and before its count leaves that key
// in the index for the row past the count: with the row there, a warning
// (UnfinishedCommitEntryWords), as the row alone is. An index whose pages
// or links do not hold together, as a writer killed inside a page split
// leaves it, is an error (readers walk it) told as the next writer's to
// mend (kTreeTorn).
//
// Beside a writer: a table is judged only as it stood at one moment. Its
// files' headers and sizes are probed before and after each reading; a
// reading between probes that differ is thrown away (the handler told
// Again) and the table read again, a bounded number of times, unless the
// table only grew (a writer's commits: the rows counted first stand, and
// the index's entries for the later ones are its writer's). A table that
// changes otherwise on every reading gets the one warning kTableChanging.
// A table that grew, or that another writer holds (TableInUse) when the
// answer matters, is judged by its header, its layout and the rows up to
// the count read; rows past the count are its writer's work in progress
// (warnings), and so are counted rows not there yet. Its index, which the
// writer changes in place, is read again a few times while it disagrees;
// when it still does, the one finding on it is the warning kIndexInUse.
//
// Success when the check ran (whatever it found); else the system error
// code of a data file that cannot be opened at all (2 when it is missing),
// with nothing appended.
Status CheckTable(const char* name, std::vector<TableFinding>* findings);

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
  // What was handed since the last Fields is void: the table changed while
  // it was read. Fields follows when it is read again; nothing more does
  // when the check gives up on it (kTableChanging).
  virtual void Again();
};

// The same check, telling `handler` (or none) along the way, with the tag
// `want` (or none) that the table's layout gives its index.
Status CheckTable(const char* name, std::vector<TableFinding>* findings, TableCheckHandler* handler,
                  const TagDefinition* want = nullptr);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_CHECK_H_
