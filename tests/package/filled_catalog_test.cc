// The whole road of a catalog through packaging: created and filled on the
// sending side, packaged with the real tools while its tables are open, the
// program run on the receiving side in an empty directory, and the catalog
// opened there walks the records the sender added.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "catalog_root_helper.h"
#include "orvanel/Orvanel.h"
#include "platform/env.h"
#include "support/catalog_records.h"
#include "support/catalog_values.h"
#include "support/test_support.h"

namespace {

using orvanel_test::Broadcaster;
using orvanel_test::CatalogRoot;
using orvanel_test::Category;
using orvanel_test::CategoryValues;
using orvanel_test::DataPath;
using orvanel_test::Disk;
using orvanel_test::ExpectCategories;
using orvanel_test::ListDir;
using orvanel_test::ReadFile;
using orvanel_test::Service;
using orvanel_test::ServiceValues;
using orvanel_test::Sorted;
using orvanel_test::TableFileNames;

namespace fs = std::filesystem;

const ServiceValues kServices[] = {
    {5, 0x0A0B0C0Dul, 0, 12, 1, {3, 17}},
    {6, 0xFFFFFFFFul, 1, 999, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {65535, 0, 1, 0, 2, {}},
};
const CategoryValues kCategories[] = {
    {1, 0, 0, "Root", "root.htm"},
    {2, 1, 5, "News", "news.htm"},
    {3, 1, 6, "Sport and more", "sport.htm"},
};

class FilledCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!root_.InstallRealTools()) GTEST_SKIP() << "the packaging tools are not built";
    // The tables are created in the current directory, which is therefore
    // the database path, as a sending program keeps it.
    fs::current_path(Disk(root_.db()));
    CXCatalog sender;
    root_.Configure(&sender);
    ASSERT_NE(0u, sender.CreateCatalog());
    for (const ServiceValues& s : kServices) {
      CXCatalogSvc record = Service(s);
      ASSERT_EQ(1u, sender.Add(&record));
    }
    for (const CategoryValues& c : kCategories) {
      CXCatalogCategory record = Category(c);
      ASSERT_EQ(1u, sender.Add(&record));
    }
    CXBroadcaster broadcaster = Broadcaster(7, "ORV");
    ASSERT_EQ(1u, sender.Add(&broadcaster));
    CXDataPath path = DataPath(3, 7, 4);
    ASSERT_EQ(1u, sender.Add(&path));

    // Packaged with the tables still open and the lookup lines possibly
    // still buffered: packaging must close the lookup file first.
    char message[512];
    ASSERT_EQ(CXCatalog::CCE_NO_ERROR, sender.CompressCatalog(message, sizeof message)) << message;
  }

  CatalogRoot root_;
};

TEST_F(FilledCatalog, TheLookupFileIsCompleteInTheOutputs) {
  // Server 0x0012 and service 5 give 0x00120005, and so on.
  EXPECT_EQ("News\t\t\t5\t\t\t1179653\r\nSport and more\t\t\t6\t\t\t1179654\r\n",
            ReadFile(Disk(root_.outputs() + "\\svclut.txt")));
}

TEST_F(FilledCatalog, TheReceiverWalksWhatTheSenderAdded) {
  std::string receive = root_.root() + "\\receive";
  fs::create_directory(Disk(receive));
  fs::current_path(Disk(receive));
  int status = -1;
  ASSERT_EQ(
      0u, orvanel::Env::Default()->RunProgram(root_.out() + "\\CTLG0012.exe", {}, &status).code());
  EXPECT_EQ(0, status);
  EXPECT_EQ(Sorted(TableFileNames("0012")), ListDir(Disk(receive)));

  CXCatalog receiver;
  receiver.SetCatalogPath(receive.c_str());
  ASSERT_EQ(1u, receiver.OpenCatalog());
  EXPECT_EQ(0x12u, receiver.GetServerID());

  CXCatalogSvc service;
  size_t i = 0;
  for (unsigned long r = receiver.GetFirst(&service); r == 1; r = receiver.GetNext(&service), ++i) {
    ASSERT_LT(i, std::size(kServices));
    const ServiceValues& s = kServices[i];
    SCOPED_TRACE(s.id);
    EXPECT_EQ(s.id, service.GetID());
    EXPECT_EQ(s.channel, service.GetDataChannel());
    EXPECT_EQ(s.type, service.GetServiceType());
    unsigned short list[10];
    ASSERT_EQ(1u, service.GetDataPathID(list, sizeof list));
    std::vector<unsigned short> expected = s.data_paths;
    expected.resize(10, 0);
    EXPECT_EQ(expected, std::vector<unsigned short>(list, list + 10));
    service.DecodeProtocolAddress();
    EXPECT_EQ(s.address, service.GetProtocolAddress());
    EXPECT_EQ(s.free, service.GetFree());
  }
  EXPECT_EQ(std::size(kServices), i);

  ASSERT_NO_FATAL_FAILURE(ExpectCategories(&receiver, kCategories));

  CXBroadcaster broadcaster;
  ASSERT_EQ(1u, receiver.GetFirst(&broadcaster));
  EXPECT_EQ(7u, broadcaster.GetID());
  EXPECT_STREQ("ORV", broadcaster.GetAcronym());
  EXPECT_NE(1u, receiver.GetNext(&broadcaster));

  CXDataPath path;
  ASSERT_EQ(1u, receiver.GetFirst(&path));
  EXPECT_EQ(3u, path.GetID());
  EXPECT_EQ(7u, path.GetBroadcasterID());
  EXPECT_EQ(4u, static_cast<unsigned>(path.GetDataLinkType()));
  EXPECT_NE(1u, receiver.GetNext(&path));
  receiver.CloseCatalog();
}

}  // namespace
