// Keeping a table's index in step with its data file: the entries the tag
// should hold, checked against what the index holds, and the index built
// afresh from the data file when the two disagree.

#ifndef ORVANEL_XBASE_TABLE_INDEX_H_
#define ORVANEL_XBASE_TABLE_INDEX_H_

#include <string>
#include <vector>

#include "xbase/cdx/index_file.h"
#include "xbase/table_key.h"

namespace orvanel {

class TableFile;

// The entries the tag should hold for every record of `table`, in record
// order. 0 or the error of reading the data file.
unsigned long CollectEntries(const TableFile& table, const KeyRule& rule,
                             std::vector<IndexEntry>* out);

// Whether `index` holds exactly the entries of `table`: every record that
// passes the filter once, with its key, in key order, and nothing else.
// When it does not and `why` is given, *why receives the first
// disagreement found.
bool IndexAgrees(const IndexFile& index, const TableFile& table, const KeyRule& rule,
                 std::string* why = nullptr);

}  // namespace orvanel

#endif  // ORVANEL_XBASE_TABLE_INDEX_H_
