// A catalog's road through the shared library, as callers take it: created
// and filled in the current directory, opened from there and walked, then
// destroyed.

#include <gtest/gtest.h>

#include <string>

#include "orvanel/Orvanel.h"
#include "support/test_support.h"

namespace {

// Two catalogs play the two ends: the sender creates and fills the tables, and the receiver knows
// only their directory. The inner block matters, because the sender must be gone before the lookup
// file and tables are read.
TEST(CatalogStore, CreateFillOpenWalkAndDestroy) {
  orvanel_test::ScratchDir dir;
  {
    orvanel_test::InDirectory in_dir(dir.path());
    CXCatalog sender;
    sender.SetServerID(0x0012);
    sender.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, sender.CreateCatalog());
    CXCatalogSvc service;
    service.SetID(5);
    // The address and the flag of 0 must survive encoding into the row and decoding below.
    service.SetProtocolAddress(0xC0A80001ul);
    service.SetFree(0);
    CXCatalogCategory entry;
    entry.SetID(2);
    entry.SetParentID(1);
    entry.SetSvcID(5);
    entry.SetName("News");
    CXBroadcaster broadcaster;
    broadcaster.SetID(1);
    broadcaster.SetAcronym("BR");
    CXDataPath path;
    path.SetID(3);
    EXPECT_EQ(1u, sender.Add(&service));
    EXPECT_EQ(1u, sender.Add(&entry));
    EXPECT_EQ(1u, sender.Add(&broadcaster));
    EXPECT_EQ(1u, sender.Add(&path));
  }
  // The last number packs two identifiers: 0x0012 * 65536 + 5 = 1179653, the server in the upper
  // bits and the service in the lower 16.
  EXPECT_EQ("News\t\t\t5\t\t\t1179653\r\n", orvanel_test::ReadFile(dir / "svclut.txt"));

  CXCatalog receiver;
  receiver.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, receiver.OpenCatalog());
  // The receiver never called SetServerID, so this value comes from opening the catalog.
  EXPECT_EQ(0x0012, receiver.GetServerID());
  CXCatalogSvc service;
  ASSERT_EQ(1u, receiver.GetFirst(&service));
  service.DecodeProtocolAddress();
  EXPECT_EQ(5, service.GetID());
  EXPECT_EQ(0xC0A80001ul, service.GetProtocolAddress());
  EXPECT_EQ(0u, service.GetFree());
  EXPECT_EQ(0u, receiver.GetNext(&service));
  CXCatalogCategory entry;
  ASSERT_EQ(1u, receiver.GetFirst(&entry));
  EXPECT_EQ(5, entry.GetSvcID());
  CXBroadcaster broadcaster;
  ASSERT_EQ(1u, receiver.GetFirst(&broadcaster));
  EXPECT_STREQ("BR", broadcaster.GetAcronym());
  CXDataPath path;
  ASSERT_EQ(1u, receiver.GetFirst(&path));
  EXPECT_EQ(3, path.GetID());
  EXPECT_EQ(1u, receiver.CloseCatalog());
  EXPECT_EQ(1u, receiver.DestroyCatalog());
  // DestroyCatalog takes the table files and leaves the lookup file.
  EXPECT_EQ(std::vector<std::string>{"svclut.txt"}, orvanel_test::ListDir(dir.path()));
}

}  // namespace
