// Checks of a catalog's files as they lie on disk, read independently of
// the table store: the rows of a data file, and whether a table's index
// holds exactly its data file's rows.

#ifndef ORVANEL_TESTS_CRASH_CATALOG_CHECK_HELPER_H_
#define ORVANEL_TESTS_CRASH_CATALOG_CHECK_HELPER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvanel_test {

struct DataFileRow {
  uint32_t record = 0;  // 1-based
  bool deleted = false;
  // Field name -> stored text without its padding blanks.
  std::map<std::string, std::string> fields;
};

// Reads the rows the header of a data file counts. Fails when the header
// is not sound or the file is shorter than the rows it counts.
::testing::AssertionResult ReadDataFile(const std::string& path, std::vector<DataFileRow>* rows);

// `table` is a table's path without extension. Passes when its index opens
// and holds one entry for each row of the data file (the rows not marked
// deleted when the tag filters them), keyed on the tag's key field, and
// each entry is found by descending the tree.
//
// A process killed while it committed a row may leave that row in the data
// file and not yet in the index, or the other way round. Rows after the
// first `settled_rows` are taken as such rows in flight: the index may hold
// an entry for each of them or not.
::testing::AssertionResult IndexAgreesWithData(const std::string& table,
                                               uint32_t settled_rows = UINT32_MAX);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CRASH_CATALOG_CHECK_HELPER_H_
