// Records as rows of a table of cases, for the tests that fill a catalog
// from such a table and walk the records back on the receiving side.
//
// In the header, as catalog_records.h is, so that each suite compiles the
// calls against the library it links.

#ifndef ORVANEL_TESTS_SUPPORT_CATALOG_VALUES_H_
#define ORVANEL_TESTS_SUPPORT_CATALOG_VALUES_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/catalog_records.h"

namespace orvanel_test {

struct ServiceValues {
  unsigned short id;
  unsigned long address;
  unsigned long free;
  unsigned long channel;
  unsigned long type;
  std::vector<unsigned short> data_paths;
};

struct CategoryValues {
  unsigned short id;
  unsigned short parent;
  unsigned short service;
  const char* name;
  const char* info_file;
};

inline CXCatalogSvc Service(const ServiceValues& v) {
  return Service(v.id, v.address, v.free, v.channel, v.type, v.data_paths);
}

inline CXCatalogCategory Category(const CategoryValues& v) {
  return Category(v.id, v.parent, v.service, v.name, v.info_file);
}

// Walks the categories of `catalog` and expects exactly `want`, in order.
template <size_t N>
void ExpectCategories(CXCatalog* catalog, const CategoryValues (&want)[N]) {
  CXCatalogCategory record;
  size_t row = 0;
  for (unsigned long r = catalog->GetFirst(&record); r == 1; r = catalog->GetNext(&record)) {
    ASSERT_LT(row, N);
    const CategoryValues& v = want[row++];
    SCOPED_TRACE(v.id);
    EXPECT_EQ(v.id, record.GetID());
    EXPECT_EQ(v.parent, record.GetParentID());
    EXPECT_EQ(v.service, record.GetSvcID());
    char text[256];
    ASSERT_EQ(1u, record.GetName(text, sizeof text));
    EXPECT_STREQ(v.name, text);
    ASSERT_EQ(1u, record.GetInfoFile(text, sizeof text));
    EXPECT_STREQ(v.info_file, text);
  }
  EXPECT_EQ(N, row);
}

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_CATALOG_VALUES_H_
