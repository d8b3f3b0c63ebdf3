// Mending a table as its writer, on purpose rather than on the way to a
// write: what `orvanel repair` does, and what the first AddRecord or Zap
// on an open table does anyway before it writes.
//
// A writer that takes a table mends, after it holds the table and has read
// its headers afresh: up to one row's worth past the header's count (a row
// a killed writer never committed: dropped), a missing end mark, a missing
// structural-index flag, the temporaries a killed pack left beside the
// table, and an index that is missing, damaged, disagrees with the data
// file or whose one tag is not the layout's (rebuilt from the data file
// with the layout's tag, in the index file it holds: the table's signals
// stay held throughout, and a writer killed part way leaves an index that
// the next writer rebuilds). It leaves alone, writing nothing (13): a data
// file shorter than its header's count says (the rows are lost) and one
// with two or more whole rows past the count (another writer's; an engine
// that takes the count from the file's size shows them); and (5) a table
// whose index the store cannot keep (several tags, another collation, a
// unique tag, an expression it cannot evaluate).
//
// A repair mends all a writer mends and, on purpose, two things more: it
// counts in the whole rows past the count (when each has a deletion flag
// of blank or "*" and number fields that read as numbers; else it stops,
// the table unchanged) and drops a partial row after them, and it rebuilds
// an index of a kind the store does not keep, naming the tags it drops.
// Each thing mended is told in the words of the store's check
// (xbase/table_check.h) for the same finding.

#ifndef ORVANEL_XBASE_TABLE_REPAIR_H_
#define ORVANEL_XBASE_TABLE_REPAIR_H_

#include <string>
#include <vector>

#include "platform/status.h"

namespace orvanel {

struct TagDefinition;

struct RepairOutcome {
  // Success, or the system error code that stopped the repair with the table
  // unchanged: 32 when another writer has the table, 13 for a data file it
  // does not mend, 5 with `not_our_kind` for a data file of a layout or
  // field type the store does not write, 2 when the data file is missing,
  // else the system's code for a file that cannot be written (5 permission
  // denied, 19 a read-only file system).
  Status error;
  bool not_our_kind = false;
  std::string file;    // when error: the file concerned (the path of the .dbf or .cdx)
  std::string reason;  // for 13: what the data file holds that repair does not mend
  std::vector<std::string> repairs;  // one line for each thing mended
};

// Repairs table `name` (a path without extension), taking it as its writer
// and letting go, with `layout_tag` (or none: the index's own) as its
// index's tag. A sound table is left byte for byte as it was.
RepairOutcome RepairTable(const char* name, const TagDefinition* layout_tag);

// The same without a layout tag: success with *repairs, else
// RepairOutcome's error.
Status RepairTable(const char* name, std::vector<std::string>* repairs);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_REPAIR_H_
