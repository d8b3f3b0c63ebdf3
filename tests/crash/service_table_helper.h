// A service table that a test fills row by row, each row's values following
// from its identifier, and the check that it holds exactly the rows
// committed: the fixture of the tests that make writes fail.

#ifndef ORVANEL_TESTS_CRASH_SERVICE_TABLE_HELPER_H_
#define ORVANEL_TESTS_CRASH_SERVICE_TABLE_HELPER_H_

#include <gtest/gtest.h>

#include <string>

#include "xbase/table_store.h"

namespace orvanel_test {

// Creates the table `name` (a path without extension) with a service
// table's fields and tag, emptied; false when a step fails.
bool CreateServiceTable(CXDataBaseL* db, const std::string& name);

// One committed row with values that follow from its identifier; false as
// soon as a step gives a failure result.
bool AddRow(CXDataBaseL* db, int id);

// Opens the table and checks that it holds rows 1..rows with their values,
// and that its index agrees with its data file.
::testing::AssertionResult HoldsRows(const std::string& name, int rows);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CRASH_SERVICE_TABLE_HELPER_H_
