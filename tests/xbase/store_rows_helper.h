// Rows for the table store's tests: a service-like row added and
// committed, the ids a walk reads, and rows marked deleted behind the
// store's back.

#ifndef ORVANEL_TESTS_XBASE_STORE_ROWS_HELPER_H_
#define ORVANEL_TESTS_XBASE_STORE_ROWS_HELPER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/table_store.h"

namespace orvanel_test {

// Adds a service-like row (ID, DataChan, Address, Type, DataPathID) and
// commits it; a failure fails the test.
void AddService(CXDataBase* db, int id, const std::string& address);

// The ID field of every row of the table `name`, in the order of a walk.
std::vector<std::string> Ids(const std::string& name);

// Marks 0-based records deleted in the data file, behind the store's back.
void MarkDeleted(const std::string& name, const std::vector<uint32_t>& rows);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_XBASE_STORE_ROWS_HELPER_H_
