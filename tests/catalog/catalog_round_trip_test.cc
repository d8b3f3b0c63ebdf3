// A catalog created and filled on the sending side, then opened from its
// directory and walked on the receiving side, gives back what was added.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "support/catalog_values.h"

namespace orvanel_test {
namespace {

// Adds the constant rows below to one catalog and compares them with what a second catalog reads
// back from the same directory. The fixture repeats this writing, closing and opening before each
// of its tests, so they start with a receiver whose tables are open. The full walks go from
// GetFirst through GetNext while the result is 1, checking each row against the constant at the
// same index, so the order of these arrays is part of the expectation. The CatalogWalk tests at
// the end use an empty, small or never opened catalog of their own.
const ServiceValues kServices[] = {
    {0, 0, 0, 0, 0, {}},
    {65535, 0xFFFFFFFFul, 1, 99999, 99999, {65535, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {7, 0xC0A80001ul, 0, 12, 3, {3, 17}},
    {8, 0x01020304ul, 1, 1, 2, {5}},
};

const CategoryValues kCategories[] = {
    {0, 0, 0, "", ""},
    {1, 0, 0, "News", "news.htm"},
    {65535, 65535, 65535, "Weather and more", "weather.txt"},
    {3, 1, 7, "Sports", "sports.htm"},
};

struct BroadcasterValues {
  unsigned short id;
  const char* acronym;
};

const BroadcasterValues kBroadcasters[] = {{0, "A"}, {65535, "ABCDEFGH"}, {12, "BBC1"}};

struct DataPathValues {
  unsigned short id, broadcaster;
  unsigned long link;
};

// The null-record test counts on exactly three rows here: it steps to index 2 and expects the
// table to end there.
const DataPathValues kDataPaths[] = {{0, 0, 0}, {65535, 65535, 99999}, {4, 12, 1}};

// Reading gives ten entries whatever was stored, so a shorter list is filled up with zeros before
// comparing: {3, 17} becomes 3, 17 and eight zeros.
std::vector<unsigned short> Padded(std::vector<unsigned short> ids) {
  ids.resize(10, 0);
  return ids;
}

// Returns void because the ASSERT macros leave the function with a plain return. The rows go in
// array order, which the walks rely on.
void Fill(CXCatalog* catalog) {
  for (const ServiceValues& v : kServices) {
    CXCatalogSvc record = Service(v);
    ASSERT_EQ(1u, catalog->Add(&record)) << v.id;
  }
  for (const CategoryValues& v : kCategories) {
    CXCatalogCategory record = Category(v);
    ASSERT_EQ(1u, catalog->Add(&record)) << v.id;
  }
  for (const BroadcasterValues& v : kBroadcasters) {
    CXBroadcaster record = Broadcaster(v.id, v.acronym);
    ASSERT_EQ(1u, catalog->Add(&record)) << v.id;
  }
  for (const DataPathValues& v : kDataPaths) {
    CXDataPath record = DataPath(v.id, v.broadcaster, v.link);
    ASSERT_EQ(1u, catalog->Add(&record)) << v.id;
  }
}

class CatalogRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    CXCatalog sender;
    sender.SetServerID(0x01A2);
    sender.SetDBPath(dir_.path().c_str());
    ASSERT_NE(0u, sender.CreateCatalog());
    Fill(&sender);
    // Closed before the receiver opens the same tables, so the rows are read back from finished
    // files.
    EXPECT_EQ(1u, sender.CloseCatalog());

    receiver_.SetCatalogPath(dir_.path().c_str());
    ASSERT_EQ(1u, receiver_.OpenCatalog());
  }

  // Declared before the receiver, so it is destroyed after it: the directory still exists and is
  // still current while the receiver's destructor runs. It must also be current in SetUp, since
  // CreateCatalog makes its tables there.
  InScratchDir dir_;
  CXCatalog receiver_;
};

TEST_F(CatalogRoundTrip, ServicesComeBackAndDecodeToTheirAddressAndFreeFlag) {
  EXPECT_EQ(0x01A2, receiver_.GetServerID());
  CXCatalogSvc record;
  size_t row = 0;
  // A failure result such as 13 ends this loop just as the end of the table does; the row count
  // checked after it tells the two apart.
  for (unsigned long r = receiver_.GetFirst(&record); r == 1; r = receiver_.GetNext(&record)) {
    ASSERT_LT(row, std::size(kServices));
    const ServiceValues& v = kServices[row++];
    EXPECT_EQ(v.id, record.GetID());
    EXPECT_EQ(v.channel, record.GetDataChannel());
    EXPECT_EQ(v.type, record.GetServiceType());
    EXPECT_EQ(Padded(v.data_paths), DataPaths(&record));
    EXPECT_EQ(18u, std::string(record.GetEncodedProtocolAddress()).size());
    // Read rows carry the address only inside the encoded text.
    EXPECT_EQ(0u, record.GetProtocolAddress());
    // Preset to the opposite of the expected flag, so the check below passes only if decoding
    // really writes it.
    record.SetFree(v.free ? 0 : 1);
    record.DecodeProtocolAddress();
    EXPECT_EQ(v.address, record.GetProtocolAddress()) << v.id;
    EXPECT_EQ(v.free, record.GetFree()) << v.id;
  }
  EXPECT_EQ(std::size(kServices), row);
}

TEST_F(CatalogRoundTrip, CategoriesComeBack) { ExpectCategories(&receiver_, kCategories); }

TEST_F(CatalogRoundTrip, BroadcastersAndDataPathsComeBack) {
  CXBroadcaster broadcaster;
  size_t row = 0;
  for (unsigned long r = receiver_.GetFirst(&broadcaster); r == 1;
       r = receiver_.GetNext(&broadcaster)) {
    ASSERT_LT(row, std::size(kBroadcasters));
    EXPECT_EQ(kBroadcasters[row].id, broadcaster.GetID());
    EXPECT_STREQ(kBroadcasters[row].acronym, broadcaster.GetAcronym());
    ++row;
  }
  EXPECT_EQ(std::size(kBroadcasters), row);

  CXDataPath path;
  row = 0;
  for (unsigned long r = receiver_.GetFirst(&path); r == 1; r = receiver_.GetNext(&path)) {
    ASSERT_LT(row, std::size(kDataPaths));
    EXPECT_EQ(kDataPaths[row].id, path.GetID());
    EXPECT_EQ(kDataPaths[row].broadcaster, path.GetBroadcasterID());
    EXPECT_EQ(kDataPaths[row].link, static_cast<unsigned long>(path.GetDataLinkType()));
    ++row;
  }
  EXPECT_EQ(std::size(kDataPaths), row);
}

// Interleaves two walks. Had the tables shared one position, stepping the broadcasters first would
// have moved the services too, and one of them would miss index 1.
TEST_F(CatalogRoundTrip, TablesAreWalkedIndependently) {
  CXCatalogSvc service;
  CXBroadcaster broadcaster;
  ASSERT_EQ(1u, receiver_.GetFirst(&service));
  ASSERT_EQ(1u, receiver_.GetFirst(&broadcaster));
  ASSERT_EQ(1u, receiver_.GetNext(&broadcaster));
  ASSERT_EQ(1u, receiver_.GetNext(&service));
  EXPECT_EQ(kServices[1].id, service.GetID());
  EXPECT_EQ(kBroadcasters[1].id, broadcaster.GetID());
}

TEST_F(CatalogRoundTrip, WalkEndsAndNullRecordsAreRefused) {
  CXDataPath path;
  ASSERT_EQ(1u, receiver_.GetFirst(&path));
  EXPECT_EQ(0u, receiver_.GetFirst(static_cast<CXDataPath*>(nullptr)));
  EXPECT_EQ(0u, receiver_.GetNext(static_cast<CXDataPath*>(nullptr)));
  EXPECT_EQ(0u, receiver_.GetFirst(static_cast<CXCatalogSvc*>(nullptr)));
  EXPECT_EQ(0u, receiver_.GetNext(static_cast<CXCatalogCategory*>(nullptr)));
  EXPECT_EQ(0u, receiver_.GetNext(static_cast<CXBroadcaster*>(nullptr)));
  // A null record did not move the table: the next row is the second.
  ASSERT_EQ(1u, receiver_.GetNext(&path));
  EXPECT_EQ(kDataPaths[1].id, path.GetID());
  ASSERT_EQ(1u, receiver_.GetNext(&path));
  // After the last row the record is left as it was.
  EXPECT_EQ(0u, receiver_.GetNext(&path));
  EXPECT_EQ(kDataPaths[2].id, path.GetID());
}

TEST(CatalogWalk, EmptyTablesHaveNoFirstRow) {
  InScratchDir dir;
  CXCatalog catalog;
  catalog.SetServerID(5);
  ASSERT_NE(0u, catalog.CreateCatalog());
  CXCatalogSvc service;
  CXCatalogCategory category;
  CXBroadcaster broadcaster;
  CXDataPath path;
  EXPECT_EQ(0u, catalog.GetFirst(&service));
  EXPECT_EQ(0u, catalog.GetFirst(&category));
  EXPECT_EQ(0u, catalog.GetFirst(&broadcaster));
  EXPECT_EQ(0u, catalog.GetFirst(&path));
  EXPECT_EQ(1u, catalog.CloseCatalog());
  // Closing a second time, with nothing left open, still returns 1.
  EXPECT_EQ(1u, catalog.CloseCatalog());
}

TEST(CatalogWalk, AnAddedRowIsTheCurrentOneOfItsTable) {
  InScratchDir dir;
  CXCatalog catalog;
  ASSERT_NE(0u, catalog.CreateCatalog());
  for (unsigned short id : {1, 2, 3}) {
    CXBroadcaster record = Broadcaster(id, "X");
    ASSERT_EQ(1u, catalog.Add(&record));
  }
  CXBroadcaster record;
  ASSERT_EQ(1u, catalog.GetFirst(&record));
  EXPECT_EQ(1, record.GetID());
  CXBroadcaster added = Broadcaster(4, "Y");
  ASSERT_EQ(1u, catalog.Add(&added));
  // The walk stood on row 1, yet the next step finds no row instead of row 2: Add moved the
  // position to the new fourth row, which is the last.
  EXPECT_EQ(0u, catalog.GetNext(&record));
}

TEST(CatalogWalk, CloseCatalogOnTablesNeverOpenedReturnsOne) {
  CXCatalog catalog;
  EXPECT_EQ(1u, catalog.CloseCatalog());
}

}  // namespace
}  // namespace orvanel_test
