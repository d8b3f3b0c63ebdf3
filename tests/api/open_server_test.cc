// Opening the catalog of a named server through the maintenance tier: in
// a directory of several catalogs, the one asked for, where it is, whichever
// the class's OpenCatalog would take; read without a byte or a name of the
// directory changed, through a link at a table's name too.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "orvanel/Orvanel.h"
#include "orvanel/maintenance.h"
#include "support/test_support.h"

namespace orvanel_test {
namespace {

namespace m = orvanel_maintenance;

// Creates the catalog of `server` in the current directory with one
// broadcaster, whose acronym names the server.
void CreateWithBroadcaster(unsigned short server, const char* acronym) {
  CXCatalog catalog;
  catalog.SetServerID(server);
  ASSERT_NE(0u, catalog.CreateCatalog());
  CXBroadcaster broadcaster;
  broadcaster.SetID(1);
  ASSERT_EQ(1u, broadcaster.SetAcronym(acronym));
  ASSERT_EQ(1u, catalog.Add(&broadcaster));
}

// Every file of `dir` with its bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : ListDir(dir)) files[name] = ReadFile(dir + "/" + name);
  return files;
}

// The acronyms of the opened catalog's broadcasters, in row order.
std::string Acronyms(CXCatalog& catalog) {
  std::string acronyms;
  CXBroadcaster broadcaster;
  for (unsigned long r = catalog.GetFirst(&broadcaster); r == 1; r = catalog.GetNext(&broadcaster))
    acronyms += std::string(acronyms.empty() ? "" : " ") + broadcaster.GetAcronym();
  return acronyms;
}

class OpenServerCatalog : public ::testing::Test {
 protected:
  void SetUp() override {
    InDirectory in(dir_.path());
    CreateWithBroadcaster(0x12, "FIRST");
    CreateWithBroadcaster(0x34, "SECOND");
  }

  ScratchDir dir_;
};

TEST_F(OpenServerCatalog, OpensTheServerAskedForWhereItIsAndChangesNothing) {
  const std::map<std::string, std::string> before = Files(dir_.path());
  for (const unsigned short server : {0x34, 0x12}) {
    CXCatalog catalog;
    catalog.SetCatalogPath(dir_.path().c_str());
    ASSERT_EQ(1u, m::OpenServerCatalog(&catalog, server)) << server;
    EXPECT_EQ(server, catalog.GetServerID());
    EXPECT_EQ(server == 0x34 ? "SECOND" : "FIRST", Acronyms(catalog));
    catalog.CloseCatalog();
  }
  // The class itself still takes the first of the directory.
  CXCatalog first;
  first.SetCatalogPath(dir_.path().c_str());
  ASSERT_EQ(1u, first.OpenCatalog());
  EXPECT_EQ(0x12, first.GetServerID());
  first.CloseCatalog();
  EXPECT_TRUE(before == Files(dir_.path()));
}

TEST_F(OpenServerCatalog, AServerThatIsNotThereOpensNothingAndMakesNothing) {
  const std::map<std::string, std::string> before = Files(dir_.path());
  CXCatalog catalog;
  catalog.SetCatalogPath(dir_.path().c_str());
  const unsigned long opened = m::OpenServerCatalog(&catalog, 0x99);
  EXPECT_NE(1u, opened);
  EXPECT_EQ(0x99, catalog.GetServerID());
  CXBroadcaster broadcaster;
  EXPECT_NE(1u, catalog.GetFirst(&broadcaster));
  catalog.CloseCatalog();
  EXPECT_TRUE(before == Files(dir_.path()));
}

// What DestroyCatalog removes after it is what was opened: that server's
// eight files, and not the other catalog's.
TEST_F(OpenServerCatalog, DestroyingAfterItRemovesThatServersFilesAlone) {
  std::map<std::string, std::string> left = Files(dir_.path());
  for (const std::string& name : TableFileNames("0034")) left.erase(name);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir_.path().c_str());
  ASSERT_EQ(1u, m::OpenServerCatalog(&catalog, 0x34));
  EXPECT_EQ(1u, catalog.DestroyCatalog());
  EXPECT_TRUE(left == Files(dir_.path()));
}

// Readers may follow a link at a table's name: the tables read through
// it, and what it points to is left byte for byte.
TEST_F(OpenServerCatalog, ReadsThroughALinkAtATablesNameAndLeavesItsTarget) {
  ScratchDir outside;
  const std::string moved = outside / "SVC_0034.dbf";
  std::filesystem::rename(dir_ / "SVC_0034.dbf", moved);
  std::error_code error;
  std::filesystem::create_symlink(moved, dir_ / "SVC_0034.dbf", error);
  if (error) GTEST_SKIP() << "this system makes no symbolic links for the tests";
  const std::string bytes = ReadFile(moved);
  CXCatalog catalog;
  catalog.SetCatalogPath(dir_.path().c_str());
  ASSERT_EQ(1u, m::OpenServerCatalog(&catalog, 0x34));
  EXPECT_EQ("SECOND", Acronyms(catalog));
  catalog.CloseCatalog();
  EXPECT_EQ(bytes, ReadFile(moved));
  EXPECT_EQ(std::filesystem::file_type::symlink,
            std::filesystem::symlink_status(dir_ / "SVC_0034.dbf", error).type());
}

}  // namespace
}  // namespace orvanel_test
