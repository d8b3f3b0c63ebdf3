// Checks of table files made independently of the store's own code: a
// plain reader of sound data files, and an index check that compares the
// index with what the data file says it must hold.

#ifndef ORVANEL_TESTS_XBASE_TABLE_CHECK_HELPER_H_
#define ORVANEL_TESTS_XBASE_TABLE_CHECK_HELPER_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/table_store.h"

namespace orvanel_test {

struct DbfField {
  std::string name;
  char type = 0;
  int width = 0;
  int decimals = 0;
  int offset = 0;             // from the sum of widths
  uint32_t displacement = 0;  // as written in the descriptor
};

struct DbfFile {
  std::string bytes;
  uint32_t count = 0;
  int header_length = 0;
  int record_length = 0;
  std::vector<DbfField> fields;

  // Record r (0-based), deletion flag first.
  std::string Record(uint32_t r) const {
    return bytes.substr(header_length + r * record_length, record_length);
  }
  // The raw text of field `name` in record r.
  std::string Field(uint32_t r, const std::string& name) const;
};

// Reads a data file trusting its header (the files checked are ours or
// written by other engines, never hostile). False when unreadable.
bool ReadDbf(const std::string& path, DbfFile* out);

// The index of table `name` (path without extension) holds every row that
// is not marked deleted exactly once, with the key its "ID"-like key field
// gives, in ascending key order, and each is found by descending the tree.
::testing::AssertionResult IndexMatchesData(const std::string& name);

// The rows a walk of table `name` delivers, as the texts of `fields`
// joined by "|". Fails the test when the table does not open.
std::vector<std::string> WalkTable(const std::string& name, const std::vector<std::string>& fields);

// The fields of a service-like table, as CreateTable takes them.
extern const std::vector<std::string> kServiceFields;

// Creates table `name` with the given fields ("ID:N:5", "NAME:C:30") and
// a tag on `key` with FOR .NOT. DELETED(); the table stays open in *db.
::testing::AssertionResult CreateTable(CXDataBaseL* db, const std::string& name,
                                       const std::vector<std::string>& fields,
                                       const std::string& key = "ID");

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_XBASE_TABLE_CHECK_HELPER_H_
