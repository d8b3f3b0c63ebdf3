/*
 * Writes numbered rows into a catalog and checks them on the way back, with one set of formulas in
 * Expected serving both directions, so writer and checker can't drift apart. AddRow turns a number
 * into an object and adds it; ReadRows takes the number back from each stored ID and recomputes
 * the other values from it. AddRound and ReopenAndAddRound record in a Committed map the rows
 * whose Add returned 1, and ExpectHolds later compares that map with what a fresh catalog object
 * reads.
 */
#include "crash/catalog_rows_helper.h"

#include <gtest/gtest.h>

#include <cstring>

#include "crash/catalog_check_helper.h"
#include "support/catalog_records.h"

namespace orvanel_test {

// Indexed by RowKind, so the order must match the enum. The names carry no extension, as callers
// append .dbf or .cdx themselves.
const char* const kRowTables[kRowKinds] = {"BRDC0012", "DPAT0012", "SVC_0012", "CAT_0012"};

namespace {

// The values of row n of each table.
struct Expected {
  static std::string Acronym(unsigned n) { return "B" + std::to_string(n); }
  static unsigned short Broadcaster(unsigned n) { return static_cast<unsigned short>(n % 256); }
  // The product wraps in unsigned arithmetic before it is widened, which spreads neighbouring rows
  // over the 32-bit range: n = 2 gives 1013904226.
  static unsigned long Address(unsigned n) { return n * 2654435761u; }
  static unsigned long Free(unsigned n) { return n & 1; }
  static unsigned long Channel(unsigned n) { return n % 997; }
  static unsigned long Type(unsigned n) { return n % 7; }
  // The first n % 11 slots are filled and the rest are zero, so rows range from no data path to
  // all ten. For n = 14 that is 14, 15, 16 and seven zeros; for n = 11 all ten are zero.
  static void DataPaths(unsigned n, unsigned short (&ids)[10]) {
    for (unsigned i = 0; i < 10; ++i) ids[i] = i < n % 11 ? static_cast<unsigned short>(n + i) : 0;
  }
  static std::string Name(unsigned n) { return "Category " + std::to_string(n); }
  static std::string InfoFile(unsigned n) { return "info" + std::to_string(n) + ".htm"; }
};

}  // namespace

unsigned long AddRow(CXCatalog* catalog, RowKind kind, unsigned n) {
  unsigned short id = static_cast<unsigned short>(n);
  switch (kind) {
    case kBroadcaster: {
      CXBroadcaster b = Broadcaster(id, Expected::Acronym(n).c_str());
      return catalog->Add(&b);
    }
    case kDataPath: {
      CXDataPath d = DataPath(id, Expected::Broadcaster(n), CXDataPath::DLT_DEFAULT);
      return catalog->Add(&d);
    }
    case kService: {
      unsigned short ids[10];
      Expected::DataPaths(n, ids);
      CXCatalogSvc s = Service(id, Expected::Address(n), Expected::Free(n), Expected::Channel(n),
                               Expected::Type(n), std::vector<unsigned short>(ids, ids + 10));
      return catalog->Add(&s);
    }
    default: {
      // The info file goes in with a directory, while ReadRows expects the bare file name back.
      CXCatalogCategory c = Category(id, static_cast<unsigned short>(n / 2 + 1), id,
                                     Expected::Name(n), "C:\\info\\" + Expected::InfoFile(n));
      return catalog->Add(&c);
    }
  }
}

// A walk ends at the first result other than 1, so a failed read looks like the end of the table
// and shows up only as a short list. Mismatches don't stop the walk.
std::vector<unsigned> ReadRows(CXCatalog* catalog, RowKind kind) {
  std::vector<unsigned> found;
  switch (kind) {
    case kBroadcaster: {
      CXBroadcaster b;
      for (unsigned long r = catalog->GetFirst(&b); r == 1; r = catalog->GetNext(&b)) {
        unsigned n = b.GetID();
        EXPECT_EQ(b.GetAcronym(), Expected::Acronym(n));
        found.push_back(n);
      }
      break;
    }
    case kDataPath: {
      CXDataPath d;
      for (unsigned long r = catalog->GetFirst(&d); r == 1; r = catalog->GetNext(&d)) {
        unsigned n = d.GetID();
        EXPECT_EQ(d.GetBroadcasterID(), Expected::Broadcaster(n));
        EXPECT_EQ(d.GetDataLinkType(), CXDataPath::DLT_DEFAULT);
        found.push_back(n);
      }
      break;
    }
    case kService: {
      CXCatalogSvc s;
      for (unsigned long r = catalog->GetFirst(&s); r == 1; r = catalog->GetNext(&s)) {
        unsigned n = s.GetID();
        EXPECT_EQ(s.DecodeProtocolAddress(), 1u) << "service " << n;
        EXPECT_EQ(s.GetProtocolAddress(), Expected::Address(n) & 0xFFFFFFFFu) << "service " << n;
        EXPECT_EQ(s.GetFree(), Expected::Free(n)) << "service " << n;
        EXPECT_EQ(s.GetDataChannel(), Expected::Channel(n)) << "service " << n;
        EXPECT_EQ(s.GetServiceType(), Expected::Type(n)) << "service " << n;
        unsigned short want[10], got[10];
        Expected::DataPaths(n, want);
        s.GetDataPathID(got, sizeof got);
        // All ten slots are compared, so a stray value in an unused slot fails too.
        EXPECT_EQ(0, std::memcmp(want, got, sizeof want)) << "service " << n;
        found.push_back(n);
      }
      break;
    }
    default: {
      CXCatalogCategory c;
      for (unsigned long r = catalog->GetFirst(&c); r == 1; r = catalog->GetNext(&c)) {
        unsigned n = c.GetID();
        char text[256];
        EXPECT_EQ(c.GetParentID(), n / 2 + 1) << "category " << n;
        EXPECT_EQ(c.GetSvcID(), n) << "category " << n;
        EXPECT_EQ(c.GetName(text, sizeof text), 1u);
        EXPECT_EQ(text, Expected::Name(n));
        EXPECT_EQ(c.GetInfoFile(text, sizeof text), 1u);
        EXPECT_EQ(text, Expected::InfoFile(n));
        found.push_back(n);
      }
    }
  }
  return found;
}

int AddRound(CXCatalog* catalog, unsigned n, Committed* committed) {
  int refused = 0;
  for (int k = 0; k < kRowKinds; ++k) {
    RowKind kind = static_cast<RowKind>(k);
    if (AddRow(catalog, kind, n) == 1) {
      (*committed)[kind].push_back(n);
    } else {
      ++refused;
      if (kind == kService) {
        // Asked before the next Add, while the refused one is still the latest.
        EXPECT_EQ(catalog->GetLastError(nullptr, 0), CXCatalog::CAT_UNABLE_TO_ADD_OBJECT);
      }
    }
  }
  return refused;
}

void ReopenAndAddRound(const std::string& dir, unsigned n, Committed* committed) {
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.c_str());
  catalog.SetDBPath(dir.c_str());
  ASSERT_EQ(catalog.OpenCatalog(), 1u);
  for (int k = 0; k < kRowKinds; ++k) {
    RowKind kind = static_cast<RowKind>(k);
    // A refusal returns from this function only, so a caller that must stop has to check for fatal
    // failures itself. Rows taken before it are already noted.
    ASSERT_EQ(AddRow(&catalog, kind, n), 1u) << kRowTables[k];
    (*committed)[kind].push_back(n);
  }
}

void ExpectHolds(const std::string& dir, const Committed& committed) {
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.c_str());
  ASSERT_EQ(catalog.OpenCatalog(), 1u);
  for (int k = 0; k < kRowKinds; ++k) {
    RowKind kind = static_cast<RowKind>(k);
    // A kind with no row taken has no entry in the map and must read back as empty. The lists are
    // compared in order, so a lost, extra, repeated or misplaced row fails.
    auto want = committed.find(kind);
    EXPECT_EQ(ReadRows(&catalog, kind),
              want == committed.end() ? std::vector<unsigned>() : want->second)
        << kRowTables[k];
  }
  catalog.CloseCatalog();
  for (int k = 0; k < kRowKinds; ++k) EXPECT_TRUE(IndexAgreesWithData(dir + "/" + kRowTables[k]));
}

}  // namespace orvanel_test
