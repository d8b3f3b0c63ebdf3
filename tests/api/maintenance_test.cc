// The maintenance tier as the tools see it, through the shared library:
// its version, the words of every system code, and the catalog's layout.

#include "orvanel/maintenance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "orvanel/CXCatalog.h"
#include "support/test_support.h"

namespace {

namespace m = orvanel_maintenance;

TEST(Maintenance, TheLibraryIsOfTheHeadersVersion) {
  EXPECT_EQ(ORVANEL_MAINTENANCE_VERSION, m::Version());
}

// Every code the tier names has its constant's name and words; a code
// the library never gives has neither.
TEST(Maintenance, EverySystemCodeHasItsNameAndWords) {
  const std::string header =
      orvanel_test::ReadFile(orvanel_test::FixturesDir() + "/../../include/orvanel/system_codes.h");
  const std::regex constant("constexpr unsigned long (k[A-Za-z]+) = ([0-9]+);");
  size_t seen = 0;
  for (std::sregex_iterator it(header.begin(), header.end(), constant), end; it != end; ++it) {
    const unsigned long code = std::stoul((*it)[2]);
    ASSERT_NE(nullptr, m::SystemCodeName(code)) << (*it)[1];
    EXPECT_EQ((*it)[1].str(), m::SystemCodeName(code));
    ASSERT_NE(nullptr, m::SystemCodeWords(code)) << (*it)[1];
    EXPECT_NE('\0', m::SystemCodeWords(code)[0]) << (*it)[1];
    ++seen;
  }
  EXPECT_GT(seen, 20u);
  EXPECT_STREQ("No such file or directory", m::SystemCodeWords(2));
  EXPECT_EQ(nullptr, m::SystemCodeName(9999));
  EXPECT_EQ(nullptr, m::SystemCodeWords(9999));
}

TEST(Maintenance, TheLayoutNamesTheFourTablesByTheirPlace) {
  const char* const prefixes[] = {"CAT_", "SVC_", "BRDC", "DPAT"};
  for (size_t t = 0; t < m::kCatalogTableCount; ++t) {
    const m::TableLayout* layout = m::CatalogTableLayout(t);
    ASSERT_NE(nullptr, layout);
    EXPECT_STREQ(prefixes[t], layout->prefix);
    ASSERT_GT(layout->field_count, 0u);
    EXPECT_STREQ("N", layout->fields[0].type);
  }
  EXPECT_EQ(nullptr, m::CatalogTableLayout(m::kCatalogTableCount));
  EXPECT_STREQ("ID", m::CatalogTagKey());
  EXPECT_STREQ(".NOT. DELETED()", m::CatalogTagFilter());
}

// A table's name is its layout's prefix and four hexadecimal digits of
// the server, written only where it fits with its NUL.
TEST(Maintenance, TableNamesAreThePrefixAndTheServersFourDigits) {
  const struct {
    size_t which;
    unsigned short server;
    const char* name;
  } cases[] = {
      {0, 0x12, "CAT_0012"}, {1, 0x1A2, "SVC_01a2"}, {2, 0, "BRDC0000"}, {3, 0xFFFF, "DPATffff"}};
  for (const auto& c : cases) {
    char name[m::kCatalogTableNameRoom];
    ASSERT_EQ(8u, m::CatalogTableName(c.which, c.server, name, sizeof name)) << c.name;
    EXPECT_STREQ(c.name, name);
  }
  char small[8] = "unset";
  EXPECT_EQ(8u, m::CatalogTableName(0, 0x12, small, sizeof small));
  EXPECT_STREQ("unset", small);
  EXPECT_EQ(0u, m::CatalogTableName(m::kCatalogTableCount, 0x12, small, sizeof small));
  EXPECT_STREQ("unset", small);
}

// The servers of a directory's names as the library reads them: category
// tables by the prefix as written and up to four hexadecimal digits, in
// name order, each once.
TEST(Maintenance, CatalogServersComeFromCategoryTableNamesInNameOrder) {
  const char* const names[] = {"CAT_34.dbf",   "SVC_0099.dbf", "CAT_0012.dbf",
                               "cat_0056.dbf", "CAT_001a.cdx", "CAT_x.dbf",
                               "CAT_",         "CAT_0012.cdx", "svclut.txt"};
  const size_t count = sizeof names / sizeof names[0];
  unsigned short servers[count] = {};
  size_t found = 99;
  ASSERT_EQ(0u, m::CatalogServersOfNames(names, count, servers, &found));
  ASSERT_EQ(3u, found);
  EXPECT_EQ(0x12, servers[0]);
  EXPECT_EQ(0x1a, servers[1]);
  EXPECT_EQ(0x34, servers[2]);
  EXPECT_EQ(0u, m::CatalogServersOfNames(names, 0, servers, &found));
  EXPECT_EQ(0u, found);
}

// CreateCatalog keeps, for this thread, the code of the table it could
// not create and which table that was; a creation that succeeds, or one
// refused before any table, leaves no code.
TEST(Maintenance, CreateCatalogKeepsWhyATableCouldNotBeCreated) {
  orvanel_test::ScratchDir dir;
  orvanel_test::InDirectory in(dir.path());
  size_t table = 99;
  {
    // A directory where the service table's data file would go.
    std::filesystem::create_directory(dir / "SVC_0012.dbf");
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    ASSERT_EQ(0u, catalog.CreateCatalog());
    EXPECT_NE(0u, m::LastCreateCode(&table));
    EXPECT_EQ(1u, table);
    EXPECT_EQ(CXCatalog::NO_ERROR_CODE, catalog.GetLastError(nullptr, 0));
  }
  std::filesystem::remove(dir / "SVC_0012.dbf");
  {
    CXCatalog catalog;
    catalog.SetServerID(0x12345);
    EXPECT_EQ(0u, catalog.CreateCatalog());
    table = 99;
    EXPECT_EQ(0u, m::LastCreateCode(&table));
    EXPECT_EQ(99u, table);
  }
  {
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    EXPECT_NE(0u, catalog.CreateCatalog());
    EXPECT_EQ(0u, m::LastCreateCode(&table));
    catalog.CloseCatalog();
  }
}

// A table of a new catalog checks sound against its layout's tag, is
// in use by nobody, and repairs to nothing; a missing one is told by its
// code, with nothing found or mended.
TEST(Maintenance, ATableOfANewCatalogChecksAndRepairsAsSound) {
  orvanel_test::ScratchDir dir;
  const std::string name = dir / "SVC_0012";
  {
    orvanel_test::InDirectory in(dir.path());
    CXCatalog catalog;
    catalog.SetServerID(0x12);
    ASSERT_NE(0u, catalog.CreateCatalog());
    catalog.CloseCatalog();
  }

  struct Seen {
    size_t fields = 0;
    size_t findings = 0;
    unsigned long repair_error = 99;
    size_t repairs = 99;
  } seen;
  m::TableCheckCalls calls{};
  calls.context = &seen;
  calls.fields = [](void* c, const m::TableField*, size_t count, uint32_t) {
    static_cast<Seen*>(c)->fields = count;
    return 1;
  };
  calls.finding = [](void* c, const m::TableFinding*) { ++static_cast<Seen*>(c)->findings; };
  auto repaired = [](void* c, const m::RepairResult* r) {
    static_cast<Seen*>(c)->repair_error = r->error;
    static_cast<Seen*>(c)->repairs = r->repair_count;
  };
  int in_use = 1;
  EXPECT_EQ(0u, m::TableInUse(name.c_str(), &in_use));
  EXPECT_EQ(0, in_use);
  EXPECT_EQ(0u, m::CheckTable(name.c_str(), 1, &calls));
  EXPECT_EQ(m::CatalogTableLayout(1)->field_count, seen.fields);
  EXPECT_EQ(0u, seen.findings);
  m::RepairTable(name.c_str(), 1, repaired, &seen);
  EXPECT_EQ(0u, seen.repair_error);
  EXPECT_EQ(0u, seen.repairs);

  const std::string missing = dir / "CAT_0034";
  EXPECT_EQ(m::system_code::kFileNotFound, m::CheckTable(missing.c_str(), 0, &calls));
  EXPECT_EQ(0u, seen.findings);
  m::RepairTable(missing.c_str(), 0, repaired, &seen);
  EXPECT_EQ(m::system_code::kFileNotFound, seen.repair_error);
}

// Texts come back whole in their length and cut with a NUL in a short buffer.
TEST(Maintenance, CodePageTextsFitTheCallersBuffer) {
  char out[4];
  EXPECT_EQ(3u, m::Cp1252ToUtf8("\x80", 1, out, sizeof out));
  EXPECT_STREQ("\xE2\x82\xAC", out);
  EXPECT_EQ(5u, m::Cp1252ToUtf8("abcde", 5, out, sizeof out));
  EXPECT_STREQ("abc", out);
  m::Unmappable bad{};
  EXPECT_EQ(static_cast<size_t>(-1), m::Utf8ToCp1252("a\xE2\x98\x83", 4, out, sizeof out, &bad));
  EXPECT_EQ(2u, bad.character);
  EXPECT_EQ(0x2603u, bad.code_point);
  EXPECT_STREQ("\xE2\x98\x83", bad.utf8);
}

}  // namespace
