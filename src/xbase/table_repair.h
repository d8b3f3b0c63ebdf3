// Mending a table as its writer, on purpose rather than on the way to a
// write: what `orvanel repair` does, and what the first AddRecord or Zap
// on an open table does anyway before it writes.
//
// A writer that takes a table mends, after it holds the table and has read
// its headers afresh: bytes past the header's count (a row a killed writer
// never committed: dropped), a missing or wrong end mark, a missing
// structural-index flag, the temporaries a killed pack left beside the
// table, and an index that is missing, damaged or disagrees with the data
// file (rebuilt from it). It does not mend a data file shorter than its
// header's count says (the rows are lost; 13), nor write to a table whose
// index the store cannot keep (several tags, another collation, a unique
// tag, an expression it cannot evaluate; 5), which are left as they are.

#ifndef ORVANEL_XBASE_TABLE_REPAIR_H_
#define ORVANEL_XBASE_TABLE_REPAIR_H_

#include <string>
#include <vector>

namespace orvanel {

// Opens table `name` (a path without extension), takes it as its writer,
// mends it and lets go. 0 with *repairs holding one line for each thing
// mended (none for a sound table, which is left byte for byte as it was);
// else the system error code: 32 when another writer has the table, 13
// for a damaged data file, 5 when the store does not write this table, 2
// when the data file is missing.
unsigned long RepairTable(const char* name, std::vector<std::string>* repairs);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_REPAIR_H_
