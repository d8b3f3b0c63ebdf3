// The service lookup file "svclut.txt": one CRLF-terminated line per
// service entry, in the database path.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "xbase/table_store.h"

namespace orvanel_test {
namespace {

TEST(LookupFile, OneLinePerServiceEntryWithTheCombinedIdentifier) {
  const struct {
    unsigned long server;
    const char* name;
    unsigned short service;
    const char* line;
  } cases[] = {
      {0x0012, "News", 5, "News\t\t\t5\t\t\t1179653\r\n"},
      {0x0000, "Zero server", 1, "Zero server\t\t\t1\t\t\t1\r\n"},
      {0x7FFF, "Top", 65535, "Top\t\t\t65535\t\t\t2147483647\r\n"},
      {0x8000, "Negative", 5, "Negative\t\t\t5\t\t\t-2147483643\r\n"},
      {0xFFFF, "All ones", 65535, "All ones\t\t\t65535\t\t\t-1\r\n"},
      // Five digits of server identifier text: only the low 16 bits count.
      {0x12345, "Wide", 1, "Wide\t\t\t1\t\t\t591724545\r\n"},
      {0x01A2, "", 9, "\t\t\t9\t\t\t27394057\r\n"},
  };
  InScratchDir dir;
  std::string expected;
  {
    CXCatalog catalog;
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    unsigned short id = 1;
    for (const auto& c : cases) {
      // The server identifier text is read when each line is written.
      catalog.SetServerID(c.server);
      CXCatalogCategory entry = Category(id++, 1, c.service, c.name, "");
      EXPECT_EQ(1u, catalog.Add(&entry)) << c.name;
      expected += c.line;
    }
  }
  EXPECT_EQ(expected, LookupFileBytes(dir.path()));
}

TEST(LookupFile, WithoutServerIdentifierTextTheServerPartIsZero) {
  InScratchDir dir;
  {
    CXCatalog catalog;
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    CXCatalogCategory entry = Category(1, 1, 300, "Plain", "");
    EXPECT_EQ(1u, catalog.Add(&entry));
  }
  EXPECT_EQ("Plain\t\t\t300\t\t\t300\r\n", LookupFileBytes(dir.path()));
}

TEST(LookupFile, LongNamesAreWrittenWhole) {
  InScratchDir dir;
  // The lengths lie on both sides of 256 and far beyond it. The table's "Name" field is only 30
  // characters wide, but the line in the file must not be cut to that.
  const std::string names[] = {std::string(255, 'a'), std::string(256, 'b'), std::string(300, 'c'),
                               std::string(5000, 'd')};
  std::string expected;
  {
    CXCatalog catalog;
    catalog.SetServerID(0x0012);
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    for (const std::string& name : names) {
      CXCatalogCategory entry = Category(2, 1, 5, name, "");
      EXPECT_EQ(1u, catalog.Add(&entry));
      expected += name + "\t\t\t5\t\t\t1179653\r\n";
    }
  }
  EXPECT_EQ(expected, LookupFileBytes(dir.path()));
}

TEST(LookupFile, ANameBeyondWhatTheRecordCanHandOutGetsNoLine) {
  // The record's getter takes buffers of at most 65535 bytes.
  InScratchDir dir;
  {
    CXCatalog catalog;
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    // With its terminating null this name needs 65536 bytes, one more than the largest buffer the
    // getter takes. The row is still added and only the line is left out, so the next entry's line
    // comes first in the file.
    CXCatalogCategory huge = Category(2, 1, 5, std::string(65535, 'h'), "");
    CXCatalogCategory next = Category(3, 1, 6, "Next", "");
    EXPECT_EQ(1u, catalog.Add(&huge));
    EXPECT_EQ(1u, catalog.Add(&next));
  }
  EXPECT_EQ("Next\t\t\t6\t\t\t6\r\n", LookupFileBytes(dir.path()));
}

// A line is read back by its tabs and line ends: a service entry whose
// name holds one is refused before anything is written, its row and its
// line alike, and before the first line would empty the file. A category
// that has no line keeps such a name in its row.
TEST(LookupFile, AServiceEntryWhoseNameWouldBreakItsLineIsRefused) {
  InScratchDir dir;
  WriteFile(dir / "svclut.txt", "from before\r\n");
  {
    CXCatalog catalog;
    catalog.SetServerID(0);
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    for (const char* name : {"a\ttab", "two\nlines", "carriage\rreturn", "\t"}) {
      CXCatalogCategory entry = Category(2, 1, 5, name, "");
      EXPECT_EQ(0u, catalog.Add(&entry)) << name;
    }
    EXPECT_TRUE(ColumnNumber("CAT_0000", "ID").empty());
    EXPECT_EQ("from before\r\n", ReadFile(dir / "svclut.txt"));
    CXCatalogCategory node = Category(1, 0, 0, "A\tnode", "");
    EXPECT_EQ(1u, catalog.Add(&node));
    CXCatalogCategory plain = Category(3, 1, 6, "Plain", "");
    EXPECT_EQ(1u, catalog.Add(&plain));
    EXPECT_EQ((std::vector<unsigned long>{1, 3}), ColumnNumber("CAT_0000", "ID"));
  }
  EXPECT_EQ("Plain\t\t\t6\t\t\t6\r\n", LookupFileBytes(dir.path()));
}

TEST(LookupFile, OtherCategoriesAddRowsButNoLine) {
  InScratchDir dir;
  {
    CXCatalog catalog;
    catalog.SetServerID(0x0012);
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    CXCatalogCategory records[] = {
        Category(1, 0, 0, "Root", ""),       // a category
        Category(2, 1, 0, "Child", ""),      // a category under Root
        Category(3, 0, 9, "No parent", ""),  // a category: no parent
        Category(0, 1, 9, "Undefined", ""),  // no identifier
    };
    for (CXCatalogCategory& record : records) EXPECT_EQ(1u, catalog.Add(&record));
    // All four rows are in the table, so the empty file is not the result of failed adds.
    EXPECT_EQ(4u, ColumnNumber("CAT_0012", "ID").size());
  }
  // The first category created the file, which stays empty.
  EXPECT_TRUE(FileExists(dir / "svclut.txt"));
  EXPECT_EQ("", LookupFileBytes(dir.path()));
}

// A line names a row of the category table: an entry whose row was not
// committed gets none, though the first category still begins the file.
TEST(LookupFile, AServiceEntryWhoseRowFailsGetsNoLine) {
  InScratchDir dir;
  WriteFile(dir / "svclut.txt", "from before\r\n");
  {
    CXCatalog catalog;  // no table open: every row fails
    catalog.SetServerID(0x0012);
    catalog.SetDBPath(dir.path().c_str());
    CXCatalogCategory entry = Category(2, 1, 5, "News", "");
    EXPECT_EQ(0u, catalog.Add(&entry));
    EXPECT_EQ(0u, catalog.Add(static_cast<CXCatalogCategory*>(nullptr)));
  }
  EXPECT_TRUE(FileExists(dir / "svclut.txt"));
  EXPECT_EQ("", LookupFileBytes(dir.path()));
}

// The file belongs to the category table's writer: an object whose row was
// refused because another writer holds that table leaves it as it is.
TEST(LookupFile, ARowRefusedForATableInUseLeavesTheFileAlone) {
  InScratchDir dir;
  {
    CXCatalog creator;
    creator.SetServerID(0x0012);
    ASSERT_NE(0u, creator.CreateCatalog());
  }
  WriteFile(dir / "svclut.txt", "theirs\r\n");
  CXDataBaseL writer;
  writer.SetTableName((dir / "CAT_0012").c_str());
  ASSERT_EQ(1u, writer.OpenTable());
  // This must come before the catalog's Add, so that the table already has a writer. The catalog
  // can still open it, and only its row is refused.
  ASSERT_NE(0u, writer.AddRecord());  // the other writer's role
  {
    CXCatalog catalog;
    // Both paths are needed: OpenCatalog searches the catalog path, while the lookup file is
    // placed in the database path.
    catalog.SetCatalogPath(dir.path().c_str());
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    CXCatalogCategory entry = Category(2, 1, 5, "News", "");
    EXPECT_EQ(0u, catalog.Add(&entry));
    catalog.CloseCatalog();
  }
  EXPECT_EQ("theirs\r\n", LookupFileBytes(dir.path()));
}

TEST(LookupFile, AnExistingFileIsEmptiedOnFirstUse) {
  InScratchDir dir;
  WriteFile(dir / "svclut.txt", "old line\r\n");
  {
    CXCatalog catalog;
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    // Nothing happens to the file before a category is added.
    CXBroadcaster broadcaster = Broadcaster(1, "B");
    catalog.Add(&broadcaster);
    // Read while the catalog is still open, to show that the broadcaster alone did not empty the
    // file.
    EXPECT_EQ("old line\r\n", LookupFileBytes(dir.path()));
    CXCatalogCategory entry = Category(2, 1, 5, "New", "");
    catalog.Add(&entry);
  }
  EXPECT_EQ("New\t\t\t5\t\t\t5\r\n", LookupFileBytes(dir.path()));
}

TEST(LookupFile, AFileThatCannotBeOpenedIsTriedAgainByTheNextCategory) {
  InScratchDir dir;
  const std::string db = dir / "db";
  {
    CXCatalog catalog;
    catalog.SetDBPath(db.c_str());  // does not exist yet
    // This succeeds although the database path is missing, because the tables are made in the
    // current directory; only the lookup file depends on that path.
    ASSERT_NE(0u, catalog.CreateCatalog());
    CXCatalogCategory first = Category(2, 1, 5, "Lost", "");
    // The row is stored even though the file cannot be opened. The line is not kept for later:
    // after the directory appears, only the second entry's line is written.
    EXPECT_EQ(1u, catalog.Add(&first));
    std::filesystem::create_directory(db);
    CXCatalogCategory second = Category(3, 1, 6, "Kept", "");
    EXPECT_EQ(1u, catalog.Add(&second));
  }
  EXPECT_EQ("Kept\t\t\t6\t\t\t6\r\n", LookupFileBytes(db));
}

TEST(LookupFile, ACopyOfTheCatalogWritesToTheSameFile) {
  InScratchDir dir;
  {
    CXCatalog catalog;
    catalog.SetDBPath(dir.path().c_str());
    ASSERT_NE(0u, catalog.CreateCatalog());
    // The copy is taken before either object has added a category. If its first Add emptied the
    // file again, the line "One" would be lost.
    CXCatalog copy(catalog);
    CXCatalogCategory first = Category(2, 1, 5, "One", "");
    CXCatalogCategory second = Category(3, 1, 6, "Two", "");
    catalog.Add(&first);
    copy.Add(&second);
  }
  EXPECT_EQ("One\t\t\t5\t\t\t5\r\nTwo\t\t\t6\t\t\t6\r\n", LookupFileBytes(dir.path()));
}

}  // namespace
}  // namespace orvanel_test
