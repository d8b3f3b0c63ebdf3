// DestroyCatalog: the eight files of the tables OpenCatalog reached, by the
// names it recorded, and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "catalog_test_helper.h"
#include "orvanel/CXCatalog.h"
#include "xbase/table_store.h"

namespace fs = std::filesystem;

namespace orvanel_test {
namespace {

std::vector<std::string> TableFiles(const std::string& sid, std::vector<const char*> prefixes = {
                                                                "BRDC", "CAT_", "DPAT", "SVC_"}) {
  std::vector<std::string> names;
  for (const char* prefix : prefixes) {
    names.push_back(prefix + sid + ".cdx");
    names.push_back(prefix + sid + ".dbf");
  }
  return names;
}

// Creates an empty catalog in `directory`.
void MakeCatalog(const std::string& directory, unsigned long id) {
  InDirectory in_dir(directory);
  CXCatalog catalog;
  catalog.SetServerID(id);
  ASSERT_NE(0u, catalog.CreateCatalog());
}

TEST(DestroyCatalog, DeletesTheEightFilesOfTheOpenedCatalogOnly) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  MakeCatalog(dir.path(), 0x0099);
  fs::remove(dir / "CAT_0099.dbf");  // so that discovery finds 0012
  fs::remove(dir / "CAT_0099.cdx");
  WriteFile(dir / "svclut.txt", "News\t\t\t5\t\t\t1179653\r\n");
  fs::create_directory(dir / "Catalog");
  WriteFile(dir / "Catalog/CTLG0012.exe", "package");
  WriteFile(dir / "CAT_0012.bak", "other");

  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  ASSERT_EQ(1u, catalog.CloseCatalog());
  EXPECT_EQ(1u, catalog.DestroyCatalog());

  std::vector<std::string> left = {"BRDC0099.cdx", "BRDC0099.dbf", "CAT_0012.bak",
                                   "Catalog",      "DPAT0099.cdx", "DPAT0099.dbf",
                                   "SVC_0099.cdx", "SVC_0099.dbf", "svclut.txt"};
  EXPECT_EQ(left, ListDir(dir.path()));
  EXPECT_TRUE(FileExists(dir / "Catalog/CTLG0012.exe"));

  // Again, with the files gone: still 1, nothing else happens.
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_EQ(left, ListDir(dir.path()));
  // The object is still usable: the catalog can be made again.
  {
    InScratchDir cwd;
    catalog.SetServerID(0x0012);
    EXPECT_NE(0u, catalog.CreateCatalog());
  }
}

TEST(DestroyCatalog, DeletesNothingBeforeAnOpen) {
  InScratchDir dir;
  CXCatalog catalog;
  catalog.SetServerID(0x0012);
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_NE(0u, catalog.CreateCatalog());
  catalog.CloseCatalog();
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_EQ(8u, ListDir(dir.path()).size());
}

TEST(DestroyCatalog, DeletesTheTablesTheOpenReached) {
  const struct {
    const char* missing;
    std::vector<const char*> deleted;
    std::vector<const char*> kept;
  } cases[] = {
      {"SVC_", {"CAT_"}, {"BRDC", "DPAT"}},
      {"BRDC", {"CAT_", "SVC_"}, {"DPAT"}},
      {"DPAT", {"BRDC", "CAT_", "SVC_"}, {}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    MakeCatalog(dir.path(), 0x01A2);
    fs::remove(dir / (std::string(c.missing) + "01a2.dbf"));
    fs::remove(dir / (std::string(c.missing) + "01a2.cdx"));
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    EXPECT_NE(1u, catalog.OpenCatalog());
    catalog.CloseCatalog();
    EXPECT_EQ(1u, catalog.DestroyCatalog());
    for (const std::string& name : TableFiles("01a2", c.deleted)) {
      EXPECT_FALSE(FileExists(dir / name)) << c.missing << ": " << name;
    }
    for (const std::string& name : TableFiles("01a2", c.kept)) {
      EXPECT_TRUE(FileExists(dir / name)) << c.missing << ": " << name;
    }
  }
}

TEST(DestroyCatalog, UsesTheNamesRecordedTableByTable) {
  // Open a whole catalog, then fail to open one whose name holds no digit:
  // only the category table's name is formed anew, in the second directory.
  ScratchDir first;
  MakeCatalog(first.path(), 0x0012);
  ScratchDir second;
  WriteFile(second / "CAT_zz.dbf", "not a table");
  CXCatalog catalog;
  catalog.SetCatalogPath(first.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  catalog.CloseCatalog();
  catalog.SetCatalogPath(second.path().c_str());
  EXPECT_NE(1u, catalog.OpenCatalog());
  EXPECT_EQ(0x0012, catalog.GetServerID());
  catalog.CloseCatalog();

  WriteFile(second / "CAT_0012.dbf", "x");
  WriteFile(second / "CAT_0012.cdx", "x");
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_EQ(std::vector<std::string>{"CAT_zz.dbf"}, ListDir(second.path()));
  EXPECT_EQ((std::vector<std::string>{"CAT_0012.cdx", "CAT_0012.dbf"}), ListDir(first.path()));
}

TEST(DestroyCatalog, LeavesTheLastErrorAndTheObjectAlone) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  CXCatalog catalog;
  CXCatalogSvc service;
  EXPECT_EQ(0u, catalog.Add(&service));  // no table open
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  catalog.CloseCatalog();
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_EQ(CXCatalog::CAT_UNABLE_TO_ADD_OBJECT, catalog.GetLastError(nullptr, 0));
  EXPECT_EQ(0x0012, catalog.GetServerID());
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// The result says whether the eight files are gone, on both targets alike:
// the object's own open tables are closed first, so that they go on
// Windows too.
TEST(DestroyCatalog, ReturnsOneOnlyWhenTheEightFilesAreGone) {
  const struct {
    const char* what;
    bool close_first;
    std::function<void(const ScratchDir&)> before_destroy;
    unsigned long result;
    std::vector<std::string> left;
  } cases[] = {
      {"closed before", true, [](const ScratchDir&) {}, 1, {}},
      {"still open", false, [](const ScratchDir&) {}, 1, {}},
      {"some never there",
       true,
       [](const ScratchDir& d) {
         fs::remove(d / "DPAT0012.dbf");
         fs::remove(d / "SVC_0012.cdx");
       },
       1,
       {}},
      // A directory where a file was cannot be removed as a file.
      {"one cannot go",
       true,
       [](const ScratchDir& d) {
         fs::remove(d / "CAT_0012.cdx");
         fs::create_directory(d / "CAT_0012.cdx");
       },
       0,
       {"CAT_0012.cdx"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    MakeCatalog(dir.path(), 0x0012);
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    if (c.close_first) catalog.CloseCatalog();
    c.before_destroy(dir);

    EXPECT_EQ(c.result, catalog.DestroyCatalog());

    EXPECT_EQ(c.left, ListDir(dir.path()));
    CXCatalogCategory category;
    EXPECT_EQ(0u, catalog.GetFirst(&category));  // closed, not read from vanished files
    EXPECT_EQ(1u, catalog.CloseCatalog());
    // Again: what is gone stays gone, what is left still fails.
    EXPECT_EQ(c.result, catalog.DestroyCatalog());
  }
}

// Tables created after the open are the object's working catalog, not the
// files being removed: they stay open and take rows.
TEST(DestroyCatalog, LeavesTablesCreatedSinceOpen) {
  ScratchDir opened;
  MakeCatalog(opened.path(), 0x0012);
  CXCatalog catalog;
  catalog.SetCatalogPath(opened.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  InScratchDir created;
  ASSERT_NE(0u, catalog.CreateCatalog());

  EXPECT_EQ(1u, catalog.DestroyCatalog());

  EXPECT_TRUE(ListDir(opened.path()).empty());
  CXBroadcaster broadcaster = Broadcaster(7, "B");
  EXPECT_EQ(1u, catalog.Add(&broadcaster));
  catalog.CloseCatalog();
  EXPECT_EQ(std::vector<unsigned long>{7}, ColumnNumber(created / "BRDC0012", "ID"));
}

// A table another writer holds is left to it, on both targets, and the
// result says that not everything went.
TEST(DestroyCatalog, LeavesATableAnotherWriterHolds) {
  ScratchDir dir;
  MakeCatalog(dir.path(), 0x0012);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir.path().c_str());
  ASSERT_EQ(1u, catalog.OpenCatalog());
  CXDataBaseL writer;
  writer.SetTableName((dir / "SVC_0012").c_str());
  ASSERT_EQ(1u, writer.OpenTable());
  ASSERT_NE(0u, writer.AddRecord());  // the writer's role, held until it closes

  EXPECT_EQ(0u, catalog.DestroyCatalog());

  EXPECT_EQ((std::vector<std::string>{"SVC_0012.cdx", "SVC_0012.dbf"}), ListDir(dir.path()));
  writer.CloseTable();
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_TRUE(ListDir(dir.path()).empty());
}

// Another program's bare hold on a file: a flock (posix), shared as an
// engine holds it while it has the table open, or exclusive; on Windows a
// handle that shares no writing.
class BareHold {
 public:
  BareHold(const std::string& path, bool shared) {
#ifdef _WIN32
    (void)shared;
    handle_ = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    held_ = handle_ != INVALID_HANDLE_VALUE;
#else
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    held_ = fd_ >= 0 && flock(fd_, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0;
#endif
  }
  ~BareHold() {
#ifdef _WIN32
    if (held_) CloseHandle(handle_);
#else
    if (fd_ >= 0) close(fd_);
#endif
  }
  bool held() const { return held_; }

 private:
  bool held_ = false;
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
};

// The held table stays and the call says a file remains, at once; the
// others go; a missing index is not made on the way.
TEST(DestroyCatalog, LeavesATableUnderABareHoldAndMakesNothing) {
  for (const bool shared : {true, false}) {
    ScratchDir dir;
    MakeCatalog(dir.path(), 0x0012);
    CXCatalog catalog;
    catalog.SetCatalogPath(dir.path().c_str());
    ASSERT_EQ(1u, catalog.OpenCatalog());
    fs::remove(dir / "DPAT0012.cdx");
    BareHold hold(dir / "BRDC0012.dbf", shared);
    ASSERT_TRUE(hold.held());
    EXPECT_EQ(0u, catalog.DestroyCatalog());
    EXPECT_EQ((std::vector<std::string>{"BRDC0012.cdx", "BRDC0012.dbf"}), ListDir(dir.path()))
        << (shared ? "shared" : "exclusive");
  }
}

}  // namespace
}  // namespace orvanel_test
