// Add: what each record kind stores in its row, and what a failing Add
// leaves behind.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"

namespace orvanel_test {
namespace {

// Gives each test an open, empty catalog in a scratch directory of its own. The identifier 0x0012
// is what makes the tables SVC_0012, CAT_0012 and DPAT0012. Tests add through catalog_, close it,
// and then read the columns back from the files, so what they check is the stored row and not the
// record in memory.
class CatalogAdd : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_.SetServerID(0x0012);
    catalog_.SetDBPath(dir_.path().c_str());
    ASSERT_NE(0u, catalog_.CreateCatalog());
  }

  // Returns the code and keeps the message that came with it in last_message_, so that a test can
  // check the text afterwards.
  unsigned long LastError() {
    char message[64] = {};
    unsigned long code = catalog_.GetLastError(message, sizeof message);
    last_message_ = message;
    return code;
  }

  // Declared before catalog_, so it is destroyed after it: the catalog lets go of its files while
  // the directory is still there.
  InScratchDir dir_;
  CXCatalog catalog_;
  std::string last_message_;
};

// Every identifier is followed by a comma, the last one too, so {3, 17} becomes "3,17,". A leading
// 0 leaves the text empty, even with 4 and 5 behind it.
TEST_F(CatalogAdd, ServiceRowHoldsTheDataPathListAsText) {
  const struct {
    std::vector<unsigned short> ids;
    const char* text;
  } cases[] = {
      {{3, 17}, "3,17,"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 65535}, "1,2,3,4,5,6,7,8,9,65535,"},
      {{}, ""},
      {{0, 4, 5}, ""},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    CXCatalogSvc service = Service(1, 2, 0, 3, 4, c.ids);
    ASSERT_EQ(1u, catalog_.Add(&service));
    expected.push_back(c.text);
  }
  catalog_.CloseCatalog();
  EXPECT_EQ(expected, ColumnText("SVC_0012", "DataPathID"));
}

TEST_F(CatalogAdd, ServiceRowHoldsTheFreshlyEncodedAddress) {
  CXCatalogSvc service = Service(65535, 0x0A000001ul, 1, 5, 6, {1});
  // Add must replace this text in the record itself, since the getter is read after each Add and
  // compared with the stored column.
  service.SetEncodedProtocolAddress("stale text");
  ASSERT_EQ(1u, catalog_.Add(&service));
  // Copied into a string now, because the second Add encodes into the same record again.
  const std::string first = service.GetEncodedProtocolAddress();
  ASSERT_EQ(1u, catalog_.Add(&service));
  const std::string second = service.GetEncodedProtocolAddress();
  catalog_.CloseCatalog();

  // Two rows with one ID: Add does not refuse duplicates.
  EXPECT_EQ((std::vector<unsigned long>{65535, 65535}), ColumnNumber("SVC_0012", "ID"));
  EXPECT_EQ((std::vector<std::string>{first, second}), ColumnText("SVC_0012", "Address"));
  // Each add encodes anew; both texts carry the same address and flag.
  for (const std::string& text : {first, second}) {
    ASSERT_EQ(18u, text.size());
    CXCatalogSvc read;
    read.SetEncodedProtocolAddress(text.c_str());
    // The flag starts as the opposite of the stored 1, so the 1 expected below can only come from
    // decoding.
    read.SetFree(0);
    read.DecodeProtocolAddress();
    EXPECT_EQ(0x0A000001ul, read.GetProtocolAddress());
    EXPECT_EQ(1u, read.GetFree());
  }
}

// The name starts after the last backslash, slash or drive colon, and a text with none of them is
// kept whole. The stored part is at most 254 characters, the width of the InfoFile field.
TEST_F(CatalogAdd, CategoryRowHoldsTheFileNamePartOfTheInfoFile) {
  // 314 characters in all, with the file name at the very end. Cutting to 254 before looking for
  // the name would leave only part of the directory, so the split has to come first.
  const std::string long_directory = "C:\\" + std::string(300, 'd') + "\\sports.htm";
  const std::string long_name = std::string(300, 'n');
  const struct {
    std::string info_file;
    std::string stored;
  } cases[] = {
      {"D:\\data\\info\\sports.htm", "sports.htm"},
      {"E:readme.txt", "readme.txt"},
      {"notes", "notes"},
      {"/srv/info/page.html", "page.html"},
      {"", ""},
      // Texts the field buffer cannot take whole still give their own
      // file-name part, cut to the field.
      {long_directory, "sports.htm"},
      {"C:\\x\\" + long_name, std::string(254, 'n')},
      {long_name, std::string(254, 'n')},
      // Beyond what the record's getter can hand out: nothing to take.
      {"C:\\x\\" + std::string(65535, 'z'), ""},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    CXCatalogCategory category = Category(1, 0, 0, "A name", c.info_file);
    ASSERT_EQ(1u, catalog_.Add(&category));
    expected.push_back(c.stored);
  }
  catalog_.CloseCatalog();
  EXPECT_EQ(expected, ColumnText("CAT_0012", "InfoFile"));
}

// However long, a name keeps the start that fits the field.
TEST_F(CatalogAdd, CategoryNamesAreCutToTheField) {
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"Sports", "Sports"},
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(40, 'b'), std::string(30, 'b')},
      {std::string(253, 'c'), std::string(30, 'c')},
      {std::string(254, 'd'), std::string(30, 'd')},
      {std::string(300, 'e'), std::string(30, 'e')},
      {std::string(1000, 'f'), std::string(30, 'f')},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    CXCatalogCategory category = Category(1, 0, 0, c.name, "info.txt");
    ASSERT_EQ(1u, catalog_.Add(&category));
    expected.push_back(c.stored);
  }
  catalog_.CloseCatalog();
  EXPECT_EQ(expected, ColumnText("CAT_0012", "Name"));
  // A long name must not spill into its neighbours: InfoFile is intact in every row.
  EXPECT_EQ(std::vector<std::string>(std::size(cases), "info.txt"),
            ColumnText("CAT_0012", "InfoFile"));
}

// These numeric fields hold five digits, so 99999 is the largest value that fits and 100000 is
// refused rather than cut. The oversized type, 0xFFFFFFFF, would need ten digits.
TEST_F(CatalogAdd, NumbersTooWideForTheirFieldFailTheAdd) {
  CXCatalogSvc wide_channel = Service(1, 1, 1, 100000, 1, {});
  CXCatalogSvc wide_type = Service(2, 1, 1, 1, 0xFFFFFFFFul, {});
  CXDataPath wide_link = DataPath(3, 1, 100000);
  EXPECT_EQ(0u, catalog_.Add(&wide_channel));
  EXPECT_EQ(0u, catalog_.Add(&wide_type));
  EXPECT_EQ(0u, catalog_.Add(&wide_link));
  // Rows that fit are still added after a refused one, and the refused rows
  // left nothing.
  CXCatalogSvc fits = Service(4, 1, 1, 99999, 99999, {});
  CXDataPath fits_path = DataPath(5, 1, 99999);
  EXPECT_EQ(1u, catalog_.Add(&fits));
  EXPECT_EQ(1u, catalog_.Add(&fits_path));
  catalog_.CloseCatalog();
  // Only the row with ID 4 is there, so the refused services 1 and 2 left neither a partial nor a
  // blank row.
  EXPECT_EQ(std::vector<unsigned long>{4}, ColumnNumber("SVC_0012", "ID"));
  EXPECT_EQ(std::vector<unsigned long>{99999}, ColumnNumber("SVC_0012", "DataChan"));
  EXPECT_EQ(std::vector<unsigned long>{5}, ColumnNumber("DPAT0012", "ID"));
}

TEST_F(CatalogAdd, OnlyAFailedServiceSetsTheLastError) {
  CXBroadcaster broadcaster = Broadcaster(1, "B");
  CXCatalogCategory entry = Category(2, 1, 5, "Entry", "");
  CXDataPath path = DataPath(1, 1, 1);
  CXCatalogSvc service = Service(1, 1, 1, 1, 1, {});

  CXCatalog closed;  // no table open: every Add fails at AddRecord
  closed.SetServerID(0x0012);
  closed.SetDBPath(dir_.path().c_str());
  // Taken from an untouched object as the value that the three failures below must not change.
  const unsigned long initial = closed.GetLastError(nullptr, 0);
  EXPECT_EQ(0u, closed.Add(&broadcaster));
  EXPECT_EQ(0u, closed.Add(&entry));
  EXPECT_EQ(0u, closed.Add(&path));
  EXPECT_EQ(initial, closed.GetLastError(nullptr, 0));

  EXPECT_EQ(0u, closed.Add(&service));
  char message[64] = {};
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, closed.GetLastError(message, sizeof message));
  EXPECT_STREQ("Unable to add the object in the database.", message);

  // The others leave it as it now is; so does a later success.
  EXPECT_EQ(0u, closed.Add(&broadcaster));
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, closed.GetLastError(nullptr, 0));
  // This is the other catalog, whose tables are open. Its last error is separate, so the failure
  // recorded in closed does not show here.
  EXPECT_EQ(1u, catalog_.Add(&service));
  EXPECT_EQ(initial, catalog_.GetLastError(nullptr, 0));
  CXCatalogSvc wide = Service(1, 1, 1, 100000, 1, {});
  EXPECT_EQ(0u, catalog_.Add(&wide));
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, LastError());
  // A successful Add does not clear the error, so a caller must go by the result of Add and not by
  // the last error alone.
  EXPECT_EQ(1u, catalog_.Add(&service));
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, LastError());
  EXPECT_EQ("Unable to add the object in the database.", last_message_);
}

TEST_F(CatalogAdd, NullRecordsAreRefusedWithoutEffect) {
  // The casts choose the overload; a bare nullptr would be ambiguous between the four.
  EXPECT_EQ(0u, catalog_.Add(static_cast<CXCatalogSvc*>(nullptr)));
  EXPECT_EQ(0u, catalog_.Add(static_cast<CXCatalogCategory*>(nullptr)));
  EXPECT_EQ(0u, catalog_.Add(static_cast<CXBroadcaster*>(nullptr)));
  EXPECT_EQ(0u, catalog_.Add(static_cast<CXDataPath*>(nullptr)));
  // A null service is refused without setting the last error, unlike a service whose row cannot be
  // stored.
  EXPECT_EQ(CXCatalog::NO_ERROR_CODE, catalog_.GetLastError(nullptr, 0));
  // A null category does not open the lookup file.
  EXPECT_FALSE(FileExists(dir_ / "svclut.txt"));
  catalog_.CloseCatalog();
  EXPECT_TRUE(ColumnNumber("SVC_0012", "ID").empty());
  EXPECT_TRUE(ColumnNumber("CAT_0012", "ID").empty());
}

}  // namespace
}  // namespace orvanel_test
