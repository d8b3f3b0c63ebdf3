// CompressCatalog with fake tools that log how they were run: the steps, the
// paths, the messages of every failure, the caller's buffer, and what is
// left behind (outputs, working path, current directory).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "catalog_root_helper.h"
#include "orvanel/CXCatalog.h"
#include "platform/directory.h"
#include "support/test_support.h"

namespace {

using orvanel_test::CatalogRoot;
using orvanel_test::Disk;
using orvanel_test::FileExists;
using orvanel_test::ListDir;
using orvanel_test::ReadFile;
using orvanel_test::Sorted;
using orvanel_test::TableFileNames;
using orvanel_test::WriteFile;

namespace fs = std::filesystem;

std::string Generic(const std::string& catalog_path) {
  return fs::path(Disk(catalog_path)).generic_string();
}

// The names in order, separated by commas.
std::string Joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : Sorted(names)) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

bool IsCurrentDirectory(const std::string& catalog_path) {
  std::error_code error;
  return fs::equivalent(Disk(catalog_path), fs::current_path(), error);
}

// No output directory may keep a temporary copy.
void ExpectNoPartialCopies(const CatalogRoot& root) {
  for (const std::string& dir : {root.outputs(), root.out()}) {
    for (const std::string& name : ListDir(Disk(dir))) {
      EXPECT_EQ(std::string::npos, name.find(".partial")) << dir << ": " << name;
    }
  }
}

TEST(CompressCatalog, RunsBothToolsInTheWorkingPathAndCopiesTheProgramOut) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  // Outputs of an earlier run are replaced.
  WriteFile(Disk(root.outputs() + "\\CTLG0012.exe"), "older program, longer than the new one");
  WriteFile(Disk(root.outputs() + "\\svclut.txt"), "older lookup file, longer than the new one");
  CXCatalog catalog;
  root.Configure(&catalog);
  char message[64];
  std::memset(message, 'x', sizeof message);

  EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message));

  EXPECT_EQ(std::string(sizeof message, '\0'), std::string(message, sizeof message));
  std::string work = Generic(root.work());
  std::string tables = Joined(TableFileNames("0012"));
  std::vector<std::string> expected = {
      "pkzip.exe|" + work + "|" + tables + "|-u|CTLG0012.zip|*.*",
      "zip2exe.exe|" + work + "|" + tables + "|CTLG0012",
  };
  EXPECT_EQ(expected, root.ToolRuns());
  EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.outputs() + "\\CTLG0012.exe")));
  EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.out() + "\\CTLG0012.exe")));
  EXPECT_EQ("1,2,3\r\n", ReadFile(Disk(root.outputs() + "\\svclut.txt")));
  EXPECT_FALSE(FileExists(Disk(root.work())));
  EXPECT_TRUE(IsCurrentDirectory(root.out()));
  ExpectNoPartialCopies(root);
  // The tables themselves are only read.
  for (const std::string& name : TableFileNames("0012")) {
    EXPECT_EQ("table file " + name + "\r\n\x1a", ReadFile(Disk(root.db() + "\\" + name)));
  }
}

// A receiver may be reading the previous program while a new one is made:
// the new one is put in place whole, by a rename, never written into the
// old file (which a reader would then see torn).
TEST(CompressCatalog, OutputsAreReplacedWholeNotRewrittenInPlace) {
  if (orvanel_test::OnWindows()) GTEST_SKIP() << "an open file cannot be replaced on Windows";
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  const std::string old_program(100000, 'o');
  for (const std::string& dir : {root.outputs(), root.out()}) {
    WriteFile(Disk(dir + "\\CTLG0012.exe"), old_program);
  }
  std::ifstream reader_in_outputs(Disk(root.outputs() + "\\CTLG0012.exe"), std::ios::binary);
  std::ifstream reader_in_catalog_path(Disk(root.out() + "\\CTLG0012.exe"), std::ios::binary);
  CXCatalog catalog;
  root.Configure(&catalog);

  ASSERT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(nullptr, 0));

  for (std::ifstream* reader : {&reader_in_outputs, &reader_in_catalog_path}) {
    std::string seen((std::istreambuf_iterator<char>(*reader)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(seen == old_program) << "the old program changed under its reader";
  }
  EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.outputs() + "\\CTLG0012.exe")));
  EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.out() + "\\CTLG0012.exe")));
}

TEST(CompressCatalog, PathsAsTheCallerMayGiveThem) {
  struct Case {
    const char* what;
    // From the root's own paths to the ones given, and where the outputs
    // and the tools are then expected.
    std::function<void(CatalogRoot&, CXCatalog&)> configure;
    std::string outputs;  // the output directory, relative to the root
  } cases[] = {
      {"catalog path with a final separator",
       [](CatalogRoot& r, CXCatalog& c) { c.SetCatalogPath((r.out() + "\\").c_str()); },
       "Catalog"},
      {"database path with a final separator: the root is the database path",
       [](CatalogRoot& r, CXCatalog& c) {
         fs::create_directories(Disk(r.db() + "\\bin"));
         fs::create_directories(Disk(r.db() + "\\Catalog"));
         for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
           fs::copy_file(Disk(r.bin() + "\\" + tool), Disk(r.db() + "\\bin\\" + tool));
         }
         // Nothing of the parent may be used any more.
         fs::remove_all(Disk(r.bin()));
         fs::remove_all(Disk(r.outputs()));
         c.SetDBPath((r.db() + "\\").c_str());
       },
       "db\\Catalog"},
      {"forward slashes", [](CatalogRoot& r, CXCatalog& c) {
         c.SetDBPath(Generic(r.db()).c_str());
         c.SetWorkingPath(Generic(r.work()).c_str());
         c.SetCatalogPath(Generic(r.out()).c_str());
       },
       "Catalog"},
      // The current directory changes during packaging; relative paths
      // still mean what they meant at the call.
      {"relative paths", [](CatalogRoot& r, CXCatalog& c) {
         fs::current_path(Disk(r.root()) + "/..");
         c.SetDBPath("root\\db");
         c.SetWorkingPath("root\\work");
         c.SetCatalogPath("root\\out");
       },
       "Catalog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRoot root;
    root.WriteTables();
    root.InstallFakeTools(/*makes_program=*/true);
    CXCatalog catalog;
    root.Configure(&catalog);
    c.configure(root, catalog);
    char message[256] = "";
    EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message))
        << message;
    EXPECT_EQ(2u, root.ToolRuns().size());
    EXPECT_TRUE(FileExists(Disk(root.root() + "\\" + c.outputs + "\\CTLG0012.exe")));
    EXPECT_TRUE(FileExists(Disk(root.root() + "\\" + c.outputs + "\\svclut.txt")));
    EXPECT_TRUE(FileExists(Disk(root.out() + "\\CTLG0012.exe")));
    EXPECT_FALSE(FileExists(Disk(root.work())));
    EXPECT_TRUE(IsCurrentDirectory(root.out()));
  }
}

TEST(CompressCatalog, LeftOverWorkingPathLosesItsStrayFilesBeforeTheToolsRun) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  fs::create_directory(Disk(root.work()));
  WriteFile(Disk(root.work() + "\\stray.txt"), "left over");
  WriteFile(Disk(root.work() + "\\CTLG0012.zip"), "archive of an earlier run");
  WriteFile(Disk(root.work() + "\\CAT_0012.dbf"), "stale table");
  CXCatalog catalog;
  root.Configure(&catalog);

  EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(nullptr, 0));

  std::vector<std::string> runs = root.ToolRuns();
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ("pkzip.exe|" + Generic(root.work()) + "|" + Joined(TableFileNames("0012")) +
                "|-u|CTLG0012.zip|*.*",
            runs[0]);
  EXPECT_FALSE(FileExists(Disk(root.work())));
}

TEST(CompressCatalog, AWorkingPathHoldingADirectoryIsEmptiedButKept) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  fs::create_directories(Disk(root.work() + "\\keep"));
  WriteFile(Disk(root.work() + "\\keep\\inner.txt"), "not ours to delete");

  CXCatalog catalog;
  root.Configure(&catalog);
  EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(nullptr, 0));

  EXPECT_EQ(std::vector<std::string>{"keep"}, ListDir(Disk(root.work())));
  EXPECT_EQ("not ours to delete", ReadFile(Disk(root.work() + "\\keep\\inner.txt")));
}

struct Failure {
  const char* what;
  std::function<void(CatalogRoot&, CXCatalog&)> arrange;
  CXCatalog::Ctlg_Compress_Error_t result;
  std::function<std::string(const CatalogRoot&)> message;
  std::vector<std::string> tools_run;  // names, in order
  bool working_path_removed;
  bool current_directory_is_catalog_path;
};

TEST(CompressCatalog, EachFailureEndsPackagingWithItsResultAndMessage) {
  const Failure failures[] = {
      {"missing lookup file",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.db() + "\\svclut.txt")); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\svclut.txt to: " + r.outputs() +
                "\\svclut.txt\nNT #2\n";
       },
       {}, true, true},
      {"missing output directory",
       [](CatalogRoot& r, CXCatalog&) { fs::remove_all(Disk(r.outputs())); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\svclut.txt to: " + r.outputs() +
                "\\svclut.txt\nNT #3\n";
       },
       {}, true, true},
      {"missing table file",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.db() + "\\BRDC0012.cdx")); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\BRDC0012.cdx to: " + r.work() +
                "\\BRDC0012.cdx\nNT #2\n";
       },
       {}, true, true},
      {"working path without its parent",
       [](CatalogRoot& r, CXCatalog& c) {
         c.SetWorkingPath((r.root() + "\\absent\\work").c_str());
       },
       CXCatalog::CCE_WORKING_PATH_FAILED,
       [](const CatalogRoot&) { return std::string("Unable to create the working path.\nNT #3\n"); },
       {}, true, true},
      {"working path cannot be made current",
       [](CatalogRoot& r, CXCatalog&) {
         orvanel::FailChangeCurrentDirectoryForTesting(r.work().c_str(), 5);
       },
       CXCatalog::CCE_WORKING_PATH_FAILED,
       [](const CatalogRoot&) {
         return std::string("Unable to set the working path as current directory.\nNT #5\n");
       },
       {}, true, true},
      {"missing archiver",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.bin() + "\\pkzip.exe")); },
       CXCatalog::CCE_PROCESS_NOT_STARTED,
       [](const CatalogRoot&) { return std::string("Unable to start the compress process."); },
       {}, true, true},
      {"missing zip2exe",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.bin() + "\\zip2exe.exe")); },
       CXCatalog::CCE_PROCESS_NOT_STARTED,
       [](const CatalogRoot&) { return std::string("Unable to start the zip2exe process."); },
       {"pkzip.exe"}, true, true},
      {"tools run and make nothing",
       [](CatalogRoot& r, CXCatalog&) { r.InstallFakeTools(/*makes_program=*/false); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.work() + "\\CTLG0012.exe to: " + r.outputs() +
                "\\CTLG0012.exe\n";
       },
       {"pkzip.exe", "zip2exe.exe"}, true, true},
      // The catalog path cannot then be made current either: the caller's
      // directory is restored instead of staying in the working path.
      {"missing catalog path",
       [](CatalogRoot& r, CXCatalog&) { fs::remove_all(Disk(r.out())); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.work() + "\\CTLG0012.exe to: " + r.out() +
                "\\CTLG0012.exe\n";
       },
       {"pkzip.exe", "zip2exe.exe"}, true, false},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    CatalogRoot root;
    root.WriteTables();
    root.InstallFakeTools(/*makes_program=*/true);
    CXCatalog catalog;
    root.Configure(&catalog);
    f.arrange(root, catalog);
    fs::path caller = fs::current_path();
    char message[512];
    std::memset(message, 'x', sizeof message);

    EXPECT_EQ(f.result, catalog.CompressCatalog(message, sizeof message));
    orvanel::FailChangeCurrentDirectoryForTesting(nullptr, 0);

    EXPECT_EQ(f.message(root), message);
    std::vector<std::string> run;
    for (const std::string& line : root.ToolRuns()) run.push_back(line.substr(0, line.find('|')));
    EXPECT_EQ(f.tools_run, run);
    EXPECT_EQ(f.working_path_removed, !FileExists(Disk(root.work())));
    if (f.current_directory_is_catalog_path) {
      EXPECT_TRUE(IsCurrentDirectory(root.out()));
    } else {
      EXPECT_EQ(caller, fs::current_path());
    }
    ExpectNoPartialCopies(root);
  }
}

// With every table file from one on missing, the one named is the first
// of the copy order: CAT_, SVC_, BRDC, DPAT, each .dbf before .cdx.
TEST(CompressCatalog, TableFilesAreCopiedInTheirOrder) {
  std::vector<std::string> order = TableFileNames("0012");
  ASSERT_EQ("CAT_0012.dbf", order.front());
  ASSERT_EQ("DPAT0012.cdx", order.back());
  for (size_t first_missing = 0; first_missing < order.size(); ++first_missing) {
    SCOPED_TRACE(order[first_missing]);
    CatalogRoot root;
    root.WriteTables();
    root.InstallFakeTools(/*makes_program=*/true);
    for (size_t i = first_missing; i < order.size(); ++i) {
      fs::remove(Disk(root.db() + "\\" + order[i]));
    }
    CXCatalog catalog;
    root.Configure(&catalog);
    char message[512];
    EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(message, sizeof message));
    EXPECT_EQ("Unable to copy file from: " + root.db() + "\\" + order[first_missing] +
                  " to: " + root.work() + "\\" + order[first_missing] + "\nNT #2\n",
              std::string(message));
  }
}

TEST(CompressCatalog, CopiesBeforeAFailureStayWhereTheyWent) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/false);
  CXCatalog catalog;
  root.Configure(&catalog);
  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(nullptr, 0));
  EXPECT_EQ("1,2,3\r\n", ReadFile(Disk(root.outputs() + "\\svclut.txt")));
  EXPECT_FALSE(FileExists(Disk(root.outputs() + "\\CTLG0012.exe")));
}

// Without a catalog root there is nowhere to find the tools or put the
// outputs: refused before any file is copied, made or removed.
TEST(CompressCatalog, ADatabasePathWithoutSeparatorHasNoCatalogRoot) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  fs::create_directory(Disk(root.work()));
  WriteFile(Disk(root.work() + "\\stray.txt"), "untouched");
  CXCatalog catalog;
  root.Configure(&catalog);
  catalog.SetDBPath("db");
  char message[256];

  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(message, sizeof message));

  EXPECT_STREQ("Unable to copy file from: db\\svclut.txt to: \\Catalog\\svclut.txt\nNT #161\n",
               message);
  EXPECT_TRUE(root.ToolRuns().empty());
  EXPECT_EQ("untouched", ReadFile(Disk(root.work() + "\\stray.txt")));
  EXPECT_FALSE(FileExists(Disk(root.outputs() + "\\svclut.txt")));
  EXPECT_TRUE(IsCurrentDirectory(root.out()));
}

// The working path is emptied and removed: naming a directory that holds
// the catalog or its outputs as the working path is refused before anything
// is touched.
TEST(CompressCatalog, AWorkingPathThatIsAKeptDirectoryIsRefused) {
  struct Case {
    const char* what;
    std::function<std::string(const CatalogRoot&)> working_path;
    std::function<std::string(const CatalogRoot&)> kept;
  } cases[] = {
      {"database path", [](const CatalogRoot& r) { return r.db(); },
       [](const CatalogRoot& r) { return r.db(); }},
      {"database path, spelled otherwise",
       [](const CatalogRoot& r) { return r.db() + "\\..\\db"; },
       [](const CatalogRoot& r) { return r.db(); }},
      {"output directory", [](const CatalogRoot& r) { return r.outputs(); },
       [](const CatalogRoot& r) { return r.root() + "\\Catalog"; }},
      {"catalog path", [](const CatalogRoot& r) { return r.out(); },
       [](const CatalogRoot& r) { return r.out(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRoot root;
    root.WriteTables();
    root.InstallFakeTools(/*makes_program=*/true);
    WriteFile(Disk(root.outputs() + "\\CTLG0012.exe"), "earlier program");
    WriteFile(Disk(root.out() + "\\CTLG0012.exe"), "earlier program");
    CXCatalog catalog;
    root.Configure(&catalog);
    std::string working_path = c.working_path(root);
    catalog.SetWorkingPath(working_path.c_str());
    char message[512];

    EXPECT_EQ(CXCatalog::CCE_WORKING_PATH_FAILED, catalog.CompressCatalog(message, sizeof message));

    EXPECT_EQ("The working path " + working_path + " is also the directory " + c.kept(root) +
                  ": it would be emptied and removed.\n",
              std::string(message));
    EXPECT_TRUE(root.ToolRuns().empty());
    for (const std::string& name : TableFileNames("0012")) {
      EXPECT_TRUE(FileExists(Disk(root.db() + "\\" + name))) << name;
    }
    EXPECT_TRUE(FileExists(Disk(root.db() + "\\svclut.txt")));
    EXPECT_EQ("earlier program", ReadFile(Disk(root.outputs() + "\\CTLG0012.exe")));
    EXPECT_EQ("earlier program", ReadFile(Disk(root.out() + "\\CTLG0012.exe")));
  }
}

TEST(CompressCatalog, TheMessageIsCutToTheBuffer) {
  // A failure with a long message: the lookup file is missing.
  struct Case {
    size_t size;        // given to CompressCatalog
    bool null_buffer;
    std::string expected;  // the first `size` bytes afterwards
  };
  const std::string full_start = "Unable to copy file";
  const Case cases[] = {
      {0, false, ""},
      {1, false, std::string(1, '\0')},
      {20, false, "Unable to copy file" + std::string(1, '\0')},
      {100, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    CatalogRoot root;
    root.WriteTables();
    root.InstallFakeTools(/*makes_program=*/true);
    fs::remove(Disk(root.db() + "\\svclut.txt"));
    CXCatalog catalog;
    root.Configure(&catalog);
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);

    EXPECT_EQ(CXCatalog::CCE_COPY_FAILED,
              catalog.CompressCatalog(c.null_buffer ? nullptr : buffer,
                                      static_cast<unsigned int>(c.size)));

    size_t written = c.null_buffer ? 0 : c.size;
    EXPECT_EQ(c.expected, std::string(buffer, written));
    // Nothing beyond the size given is touched.
    EXPECT_EQ(std::string(sizeof buffer - written, '#'), std::string(buffer + written, buffer + sizeof buffer));
  }
}

TEST(CompressCatalog, AFailureAfterASuccessClearsTheOldMessageFirst) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  CXCatalog catalog;
  root.Configure(&catalog);
  char message[128];
  fs::remove(Disk(root.bin() + "\\pkzip.exe"));
  ASSERT_EQ(CXCatalog::CCE_PROCESS_NOT_STARTED, catalog.CompressCatalog(message, sizeof message));
  root.InstallFakeTools(/*makes_program=*/true);
  EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message));
  EXPECT_EQ(std::string(sizeof message, '\0'), std::string(message, sizeof message));
}

TEST(CompressCatalog, LeavesTheLastErrorAlone) {
  CatalogRoot root;
  root.InstallFakeTools(/*makes_program=*/true);
  CXCatalog catalog;
  root.Configure(&catalog);
  char before[64] = "";
  unsigned long code = catalog.GetLastError(before, sizeof before);
  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(nullptr, 0));
  char after[64] = "";
  EXPECT_EQ(code, catalog.GetLastError(after, sizeof after));
  EXPECT_STREQ(before, after);
}

}  // namespace
