/*
 * Fills and alters tables for the store's tests: rows go in and are read back through the store,
 * while deletion marks are patched straight into the data file.
 */
#include "xbase/store_rows_helper.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "xbase/table_check_helper.h"

namespace orvanel_test {

void AddService(CXDataBase* db, int id, const std::string& address) {
  ASSERT_EQ(1u, db->AddRecord());
  ASSERT_EQ(1u, db->WriteField("ID", id));
  ASSERT_EQ(1u, db->WriteField("DataChan", static_cast<unsigned long>(id % 7)));
  ASSERT_EQ(1u, db->WriteField("Address", address.c_str()));
  ASSERT_EQ(1u, db->WriteField("Type", 3));
  ASSERT_EQ(1u, db->WriteField("DataPathID", "1,2,"));
  ASSERT_NE(0u, db->PerformChanges());
}

std::vector<std::string> Ids(const std::string& name) { return WalkTable(name, {"ID"}); }

void MarkDeleted(const std::string& name, const std::vector<uint32_t>& rows) {
  DbfFile dbf;
  ASSERT_TRUE(ReadDbf(name + ".dbf", &dbf));
  // A record's first byte is its deletion flag. The index file is not touched, so it stays as it
  // was.
  for (uint32_t r : rows) dbf.bytes[dbf.header_length + r * dbf.record_length] = '*';
  WriteFile(name + ".dbf", dbf.bytes);
}

}  // namespace orvanel_test
