// What someone who may write a catalog's directory can plant at the name
// of a table file or of svclut.txt: a link to a file elsewhere, which no
// writer may write through, and (posix) a pipe, which no reader may wait
// on. Every writer refuses with 1920 and the link's target keeps every
// byte; a file made where a link stood is made new.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "crash/catalog_rows_helper.h"
#include "crash/service_table_helper.h"
#include "orvanel/Orvanel.h"
#include "platform/system_error.h"
#include "support/test_support.h"
#include "xbase/table_repair.h"
#include "xbase/table_store.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace orvanel_test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long kNotPlainFile = orvanel::system_error::kNotPlainFile;
// Repair with the index's own tag.
const orvanel::TagDefinition* const kNoLayoutTag = nullptr;

// A file outside the directory under attack, which a planted link points
// to: as root, another user's, which root's commands must not touch.
class Target {
 public:
  Target(const ScratchDir& outside, const std::string& name, const std::string& bytes)
      : path_(outside / name), bytes_(bytes) {
    WriteFile(path_, bytes_);
    GiveToAnotherUser(path_);
  }
  const std::string& path() const { return path_; }
  ::testing::AssertionResult Unchanged() const {
    if (ReadFile(path_) == bytes_) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path_ << " was written through the link";
  }

 private:
  std::string path_;
  std::string bytes_;
};

// A link at `at` to `to`; false where the system makes none for us (a
// Windows without the right to), and the test is then skipped.
bool PlantLink(const std::string& to, const std::string& at) {
  std::error_code error;
  fs::remove(at, error);
  fs::create_symlink(to, at, error);
  return !error;
}

#define PLANT_OR_SKIP(to, at) \
  if (!PlantLink(to, at)) GTEST_SKIP() << "this system makes no symbolic links for the tests"

// Makes table `name` with the rows of `ids` and closes it.
bool MadeWithRows(const std::string& name, std::initializer_list<int> ids) {
  CXDataBaseL db;
  if (!CreateServiceTable(&db, name)) return false;
  for (int id : ids) {
    if (!AddRow(&db, id)) return false;
  }
  return true;
}

const char* const kExtensions[] = {".dbf", ".cdx"};

TEST(LinkAtATableName, CreateTableRefusesALinkAtEitherFileAndWritesNoTarget) {
  for (const char* ext : kExtensions) {
    for (const bool dangling : {false, true}) {
      SCOPED_TRACE(std::string(ext) + (dangling ? " to a missing file" : " to a file"));
      ScratchDir dir, outside;
      const std::string name = dir / "SVC_0012";
      Target target(outside, "victim", "the victim's own bytes\n");
      const std::string to = dangling ? outside / "made-through-the-link" : target.path();
      PLANT_OR_SKIP(to, name + ext);
      CXDataBaseL db;
      EXPECT_FALSE(CreateServiceTable(&db, name));
      EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
      EXPECT_TRUE(target.Unchanged());
      EXPECT_FALSE(FileExists(outside / "made-through-the-link"));
    }
  }
}

TEST(LinkAtATableName, CreateTableStillEmptiesARegularFileAtItsNames) {
  ScratchDir dir;
  const std::string name = dir / "SVC_0012";
  WriteFile(name + ".dbf", "an old data file");
  WriteFile(name + ".cdx", "an old index");
  CXDataBaseL db;
  ASSERT_TRUE(CreateServiceTable(&db, name));
  ASSERT_TRUE(AddRow(&db, 1));
  db.CloseTable();
  EXPECT_TRUE(HoldsRows(name, 1));
}

// A table made and filled, whose file `ext` then moves outside and is
// replaced by a link to it: the bytes a reader follows the link to are a
// sound table's, so only the writer's refusal stands between the link and
// a write.
struct LinkedTable {
  ScratchDir dir, outside;
  std::string name = dir / "SVC_0012";
  std::unique_ptr<Target> target;

  // `empty`: the moved file emptied, damage a repair would mend.
  bool Plant(const char* ext, bool empty = false) {
    if (!MadeWithRows(name, {1, 2})) return false;
    const std::string bytes = empty ? "" : ReadFile(name + ext);
    target.reset(new Target(outside, std::string("moved") + ext, bytes));
    return PlantLink(target->path(), name + ext);
  }
};

TEST(LinkAtATableName, TheNextWriterRefusesALinkAtEitherFile) {
  for (const char* ext : kExtensions) {
    SCOPED_TRACE(ext);
    LinkedTable table;
    if (!table.Plant(ext)) GTEST_SKIP() << "this system makes no symbolic links for the tests";
    CXDataBaseL db;
    db.SetTableName(table.name.c_str());
    ASSERT_EQ(1u, db.OpenTable());
    EXPECT_EQ(0u, db.AddRecord());
    EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
    EXPECT_EQ(0u, db.Zap());
    EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
    db.CloseTable();
    EXPECT_TRUE(table.target->Unchanged());
  }
}

TEST(LinkAtATableName, RepairRefusesALinkAtEitherFile) {
  for (const char* ext : kExtensions) {
    SCOPED_TRACE(ext);
    LinkedTable table;
    // Behind a link at the index, an empty index that repair would
    // rebuild, so that only the link stops it.
    if (!table.Plant(ext, std::string(ext) == ".cdx")) {
      GTEST_SKIP() << "this system makes no symbolic links for the tests";
    }
    const Target& target = *table.target;
    const orvanel::RepairOutcome outcome = orvanel::RepairTable(table.name.c_str(), kNoLayoutTag);
    EXPECT_EQ(kNotPlainFile, outcome.error.code());
    EXPECT_EQ(table.name + ext, fs::path(outcome.file).generic_string());
    EXPECT_TRUE(outcome.repairs.empty());
    EXPECT_TRUE(target.Unchanged());
  }
}

TEST(LinkAtATableName, TheRebuildOfAMissingIndexMakesNothingThroughADanglingLink) {
  ScratchDir dir, outside;
  const std::string name = dir / "SVC_0012";
  ASSERT_TRUE(MadeWithRows(name, {1}));
  PLANT_OR_SKIP(outside / "rebuilt-through-the-link", name + ".cdx");
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  EXPECT_EQ(0u, db.AddRecord());
  EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
  db.CloseTable();
  EXPECT_FALSE(FileExists(outside / "rebuilt-through-the-link"));
}

// Marks the first row of a data file deleted, behind the store's back.
void MarkFirstRowDeleted(const std::string& data_file) {
  std::string bytes = ReadFile(data_file);
  bytes[LittleEndian(bytes, 8, 2)] = '*';
  WriteFile(data_file, bytes);
}

TEST(LinkAtATableName, APackMakesItsFilesNewWhereLinksStand) {
  ScratchDir dir, outside;
  const std::string name = dir / "SVC_0012";
  ASSERT_TRUE(MadeWithRows(name, {7, 1}));
  MarkFirstRowDeleted(name + ".dbf");
  Target data_target(outside, "data", "bytes a pack must not write\n");
  Target index_target(outside, "index", "bytes a pack must not write either\n");
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  ASSERT_EQ(1u, db.OpenTable());
  ASSERT_TRUE(AddRow(&db, 2));
  // Planted once the writer has the table, so that its take-over did not
  // clear them away as a killed pack's leftovers.
  PLANT_OR_SKIP(data_target.path(), name + ".dbf.tmp");
  PLANT_OR_SKIP(index_target.path(), name + ".cdx.tmp");
  db.SetPackOn();
  EXPECT_NE(0u, db.CloseTable());
  EXPECT_TRUE(data_target.Unchanged());
  EXPECT_TRUE(index_target.Unchanged());
  EXPECT_TRUE(HoldsRows(name, 2));
  std::error_code error;
  EXPECT_EQ(fs::file_type::regular, fs::symlink_status(name + ".dbf", error).type());
  EXPECT_EQ(fs::file_type::regular, fs::symlink_status(name + ".cdx", error).type());
  EXPECT_EQ((std::vector<std::string>{"SVC_0012.cdx", "SVC_0012.dbf"}), ListDir(dir.path()));
}

// The catalog's faces give no system code of a table: the tables' own
// refusals are asserted above, these show that each table file of a
// catalog and its lookup file is written only by a writer that refuses.

CXCatalog* NewCatalog(const std::string& dir) {
  CXCatalog* catalog = new CXCatalog;
  catalog->SetServerID(0x12);
  catalog->SetDBPath(dir.c_str());
  catalog->SetCatalogPath(dir.c_str());
  return catalog;
}

bool IsLink(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::symlink;
}

TEST(LinkInACatalog, CreateCatalogRefusesALinkAtEveryTableName) {
  for (const std::string& file : TableFileNames("0012")) {
    SCOPED_TRACE(file);
    ScratchDir dir, outside;
    Target target(outside, "victim", "the victim's own bytes\n");
    PLANT_OR_SKIP(target.path(), dir / file);
    InDirectory in(dir.path());
    std::unique_ptr<CXCatalog> catalog(NewCatalog(dir.path()));
    EXPECT_EQ(0u, catalog->CreateCatalog());
    catalog->CloseCatalog();
    EXPECT_TRUE(target.Unchanged());
    EXPECT_TRUE(IsLink(dir / file));
  }
}

// A catalog made in `dir`, whose lookup file is refused: the first
// category opens it, the service entry's line counts as missing, and
// packaging does not ship the catalog without it.
void ExpectLookupFileRefused(const std::string& dir) {
  InDirectory in(dir);
  std::unique_ptr<CXCatalog> catalog(NewCatalog(dir));
  ASSERT_NE(0u, catalog->CreateCatalog());
  Committed committed;
  EXPECT_EQ(0, AddRound(catalog.get(), 1, &committed));
  char message[512] = "";
  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog->CompressCatalog(message, sizeof message));
  EXPECT_NE(std::string::npos, std::string(message).find("1920")) << message;
  catalog->CloseCatalog();
}

TEST(LinkInACatalog, TheLookupFileIsNeverWrittenThroughALink) {
  ScratchDir dir, outside;
  Target target(outside, "victim", "the victim's own bytes\n");
  PLANT_OR_SKIP(target.path(), dir / "svclut.txt");
  ExpectLookupFileRefused(dir.path());
  EXPECT_TRUE(target.Unchanged());
  EXPECT_TRUE(IsLink(dir / "svclut.txt"));
}

TEST(LinkInACatalog, CreateCatalogStillEmptiesARegularLookupFile) {
  ScratchDir dir;
  WriteFile(dir / "svclut.txt", "an old line\n");
  InDirectory in(dir.path());
  std::unique_ptr<CXCatalog> catalog(NewCatalog(dir.path()));
  ASSERT_NE(0u, catalog->CreateCatalog());
  Committed committed;
  EXPECT_EQ(0, AddRound(catalog.get(), 1, &committed));
  catalog->CloseCatalog();
  catalog.reset();
  const std::string lines = ReadFile(dir / "svclut.txt");
  EXPECT_EQ(std::string::npos, lines.find("an old line"));
  EXPECT_FALSE(lines.empty());
}

TEST(LinkInACatalog, TheNextWriterRefusesALinkAtEveryTableName) {
  const std::vector<std::string> tables = TableFileNames("0012");
  // TableFileNames goes category, service, broadcaster, data path.
  const RowKind kinds[] = {kCategory, kService, kBroadcaster, kDataPath};
  for (size_t t = 0; t < tables.size(); ++t) {
    const std::string& file = tables[t];
    SCOPED_TRACE(file);
    ScratchDir dir, outside;
    {
      InDirectory in(dir.path());
      std::unique_ptr<CXCatalog> catalog(NewCatalog(dir.path()));
      ASSERT_NE(0u, catalog->CreateCatalog());
      Committed committed;
      ASSERT_EQ(0, AddRound(catalog.get(), 1, &committed));
      catalog->CloseCatalog();
    }
    Target target(outside, "moved", ReadFile(dir / file));
    PLANT_OR_SKIP(target.path(), dir / file);
    InDirectory in(dir.path());
    std::unique_ptr<CXCatalog> catalog(NewCatalog(dir.path()));
    ASSERT_EQ(1u, catalog->OpenCatalog());
    EXPECT_EQ(0u, AddRow(catalog.get(), kinds[t / 2], 2));
    catalog->CloseCatalog();
    EXPECT_TRUE(target.Unchanged());
    EXPECT_TRUE(IsLink(dir / file));
  }
}

#ifndef _WIN32

// A pipe at `at`: an open that waited for a writer to come would never
// return.
void PlantPipe(const std::string& at) {
  std::error_code error;
  fs::remove(at, error);
  ASSERT_EQ(0, ::mkfifo(at.c_str(), 0666)) << at;
}

TEST(PipeAtATableName, ReadersAndWritersRefuseAPipeAtOnce) {
  for (const char* ext : kExtensions) {
    SCOPED_TRACE(ext);
    ScratchDir dir;
    const std::string name = dir / "SVC_0012";
    ASSERT_TRUE(MadeWithRows(name, {1}));
    PlantPipe(name + ext);
    CXDataBaseL db;
    db.SetTableName(name.c_str());
    if (std::string(ext) == ".dbf") {
      EXPECT_EQ(kNotPlainFile, db.OpenTable());
      EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
    } else {
      // A reader needs no index; the writer does.
      ASSERT_EQ(1u, db.OpenTable());
      EXPECT_EQ(0u, db.AddRecord());
      EXPECT_EQ(kNotPlainFile, db.GetLastSystemError());
    }
    db.CloseTable();
    const orvanel::RepairOutcome outcome = orvanel::RepairTable(name.c_str(), kNoLayoutTag);
    EXPECT_EQ(kNotPlainFile, outcome.error.code());
    EXPECT_EQ(name + ext, fs::path(outcome.file).generic_string());
  }
}

TEST(PipeAtATableName, TheLookupFileIsNeverAPipe) {
  ScratchDir dir;
  PlantPipe(dir / "svclut.txt");
  ExpectLookupFileRefused(dir.path());
}

#endif

}  // namespace
}  // namespace orvanel_test
