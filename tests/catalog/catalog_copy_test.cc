// Copies of a catalog share what it holds: a path set or a table created
// through one is used through the other, whichever way the copy was made;
// the last error and the numeric server identifier are each object's own.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"

namespace orvanel_test {
namespace {

TEST(CatalogCopy, APathSetOnTheSourceAfterwardsIsTheTargetsToo) {
  for (bool assigned : {false, true}) {
    InScratchDir dir;
    {
      CXCatalog source;
      std::unique_ptr<CXCatalog> made;
      if (assigned) {
        made.reset(new CXCatalog);
        *made = source;
      } else {
        made.reset(new CXCatalog(source));
      }
      CXCatalog &target = *made;
      source.SetDBPath(dir.path().c_str());
      source.SetServerID(0x12);
      ASSERT_NE(0u, target.CreateCatalog()) << assigned;
      CXCatalogCategory entry = Category(2, 1, 5, "News", "");
      EXPECT_EQ(1u, target.Add(&entry)) << assigned;
    }  // the lookup file is complete once the last copy is gone
    EXPECT_TRUE(FileExists(dir.path() + "/CAT_0012.dbf")) << assigned;
    EXPECT_EQ("News\t\t\t5\t\t\t1179653\r\n", LookupFileBytes(dir.path())) << assigned;
  }
}

TEST(CatalogCopy, CopiesTakeTheLastErrorAndKeepTheirOwnAfterwards) {
  CXCatalog source;
  CXCatalogSvc service;
  EXPECT_EQ(0u, source.Add(&service));  // no table is open
  char message[64];
  ASSERT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, source.GetLastError(message, sizeof message));

  CXCatalog copy(source);
  CXCatalog assigned;
  assigned = source;
  for (CXCatalog *catalog : {&copy, &assigned}) {
    EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, catalog->GetLastError(message, sizeof message));
    EXPECT_STREQ("Unable to add the object in the database.", message);
  }
  CXCatalog fresh;
  copy = fresh;  // the copy now shares the fresh catalog's objects and error
  EXPECT_EQ(CXCatalog::NO_ERROR_CODE, copy.GetLastError(nullptr, 0));
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, source.GetLastError(nullptr, 0));
}

}  // namespace
}  // namespace orvanel_test
