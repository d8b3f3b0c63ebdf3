// CompressCatalog with fake tools that log how they were run: the steps, the
// paths, the messages of every failure, the caller's buffer, and what is
// left behind (outputs, working path, current directory).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "catalog_root_helper.h"
#include "orvanel/CXCatalog.h"
#include "orvanel/maintenance.h"
#include "platform/env.h"
#include "support/catalog_records.h"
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

// The three outputs of packaging, each with its bytes ("<none>" when
// missing, "<directory>" for a directory).
std::map<std::string, std::string> Outputs(const CatalogRoot& root) {
  std::map<std::string, std::string> outputs;
  for (const std::string& path :
       {root.outputs() + "\\svclut.txt", root.outputs() + "\\CTLG0012.exe",
        root.out() + "\\CTLG0012.exe"}) {
    const std::string disk = Disk(path);
    outputs[path] = fs::is_directory(disk) ? "<directory>"
                    : FileExists(disk)     ? ReadFile(disk)
                                           : "<none>";
  }
  return outputs;
}

// What a run before left for the broadcast.
void WritePreviousOutputs(const CatalogRoot& root) {
  WriteFile(Disk(root.outputs() + "\\svclut.txt"), "previous lookup file\r\n");
  WriteFile(Disk(root.outputs() + "\\CTLG0012.exe"), "previous program");
  WriteFile(Disk(root.out() + "\\CTLG0012.exe"), "previous program");
}

// No output directory may keep a temporary copy.
// `catalog`'s tables created, open and empty, in `dir` (made here), so
// that its rows are committed wherever its database path points.
void CreateTablesIn(const std::string& dir, CXCatalog* catalog) {
  const fs::path back = fs::current_path();
  fs::create_directories(Disk(dir));
  fs::current_path(Disk(dir));
  EXPECT_NE(0u, catalog->CreateCatalog());
  fs::current_path(back);
}

void ExpectNoPartialCopies(const CatalogRoot& root) {
  for (const std::string& dir : {root.outputs(), root.out()}) {
    if (!fs::is_directory(Disk(dir))) continue;
    for (const std::string& name : ListDir(Disk(dir))) {
      EXPECT_EQ(std::string::npos, name.find(".partial")) << dir << ": " << name;
      EXPECT_EQ(std::string::npos, name.find(".previous")) << dir << ": " << name;
      EXPECT_NE(0u, name.rfind(".orvanel-", 0)) << dir << ": " << name;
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
       [](CatalogRoot& r, CXCatalog& c) { c.SetCatalogPath((r.out() + "\\").c_str()); }, "Catalog"},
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
      {"forward slashes",
       [](CatalogRoot& r, CXCatalog& c) {
         c.SetDBPath(Generic(r.db()).c_str());
         c.SetWorkingPath(Generic(r.work()).c_str());
         c.SetCatalogPath(Generic(r.out()).c_str());
       },
       "Catalog"},
      // The current directory changes during packaging; relative paths
      // still mean what they meant at the call.
      {"relative paths",
       [](CatalogRoot& r, CXCatalog& c) {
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
    CXCatalog catalog;
    root.Ready(&catalog);
    c.configure(root, catalog);
    char message[256] = "";
    EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message)) << message;
    EXPECT_EQ(2u, root.ToolRuns().size());
    EXPECT_TRUE(FileExists(Disk(root.root() + "\\" + c.outputs + "\\CTLG0012.exe")));
    EXPECT_TRUE(FileExists(Disk(root.root() + "\\" + c.outputs + "\\svclut.txt")));
    EXPECT_TRUE(FileExists(Disk(root.out() + "\\CTLG0012.exe")));
    EXPECT_FALSE(FileExists(Disk(root.work())));
    EXPECT_TRUE(IsCurrentDirectory(root.out()));
  }
}

TEST(CompressCatalog, ACatalogPathThatIsTheOutputDirectoryGetsTheOneProgram) {
  for (const std::string& spelled :
       {std::string("\\Catalog"), std::string("\\Catalog\\"), std::string("\\.\\Catalog")}) {
    SCOPED_TRACE(spelled);
    CatalogRoot root;
    CXCatalog catalog;
    root.Ready(&catalog);
    WritePreviousOutputs(root);
    catalog.SetCatalogPath((root.root() + spelled).c_str());
    char message[512];
    EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message)) << message;
    EXPECT_EQ((std::vector<std::string>{"CTLG0012.exe", "svclut.txt"}),
              ListDir(Disk(root.outputs())));
    EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.outputs() + "\\CTLG0012.exe")));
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

// Refuses to make one path current, as the system refuses a directory the
// process may not enter; no directory can be made so on demand.
class RefusingDirectoryEnv : public orvanel::EnvWrapper {
 public:
  RefusingDirectoryEnv() : EnvWrapper(orvanel::Env::Default()) {}
  // For the path text `path` exactly; an empty one ends it.
  void Refuse(const std::string& path, unsigned long code) {
    path_ = path;
    code_ = code;
  }
  orvanel::Status ChangeCurrentDirectory(const char* path) override {
    if (!path_.empty() && path_ == path) return orvanel::Status::FromCode(code_);
    return EnvWrapper::ChangeCurrentDirectory(path);
  }

 private:
  std::string path_;
  unsigned long code_ = 0;
};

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
  RefusingDirectoryEnv env;
  auto program_to_catalog_path = [](const CatalogRoot& r) {
    return "Unable to copy file from: " + r.work() + "\\CTLG0012.exe to: " + r.out() +
           "\\CTLG0012.exe\n";
  };
  // A directory where an output was: it can be neither copied nor replaced
  // as a file.
  auto directory_in_place_of = [](std::string (CatalogRoot::*dir)() const, std::string name) {
    return [dir, name](CatalogRoot& r, CXCatalog&) {
      fs::remove(Disk((r.*dir)() + "\\" + name));
      fs::create_directory(Disk((r.*dir)() + "\\" + name));
    };
  };
  const Failure failures[] = {
      {"missing lookup file",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.db() + "\\svclut.txt")); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\svclut.txt to: " + r.outputs() +
                "\\svclut.txt\nNT #2\n";
       },
       {},
       true,
       true},
      {"missing output directory",
       [](CatalogRoot& r, CXCatalog&) { fs::remove_all(Disk(r.outputs())); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\svclut.txt to: " + r.outputs() +
                "\\svclut.txt\nNT #3\n";
       },
       {},
       true,
       true},
      {"missing table file",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.db() + "\\BRDC0012.cdx")); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\BRDC0012.cdx to: " + r.work() +
                "\\BRDC0012.cdx\nNT #2\n";
       },
       {},
       true,
       true},
      {"working path without its parent",
       [](CatalogRoot& r, CXCatalog& c) {
         c.SetWorkingPath((r.root() + "\\absent\\work").c_str());
       },
       CXCatalog::CCE_WORKING_PATH_FAILED,
       [](const CatalogRoot&) {
         return std::string("Unable to create the working path.\nNT #3\n");
       },
       {},
       true,
       true},
      {"working path cannot be made current",
       [&env](CatalogRoot& r, CXCatalog&) { env.Refuse(r.work(), 5); },
       CXCatalog::CCE_WORKING_PATH_FAILED,
       [](const CatalogRoot&) {
         return std::string("Unable to set the working path as current directory.\nNT #5\n");
       },
       {},
       true,
       true},
      {"missing archiver",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.bin() + "\\pkzip.exe")); },
       CXCatalog::CCE_PROCESS_NOT_STARTED,
       [](const CatalogRoot&) { return std::string("Unable to start the compress process."); },
       {},
       true,
       true},
      {"missing zip2exe",
       [](CatalogRoot& r, CXCatalog&) { fs::remove(Disk(r.bin() + "\\zip2exe.exe")); },
       CXCatalog::CCE_PROCESS_NOT_STARTED,
       [](const CatalogRoot&) { return std::string("Unable to start the zip2exe process."); },
       {"pkzip.exe"},
       true,
       true},
      {"tools run and make nothing",
       [](CatalogRoot& r, CXCatalog&) { r.InstallFakeTools(/*makes_program=*/false); },
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.work() + "\\CTLG0012.exe to: " + r.outputs() +
                "\\CTLG0012.exe\n";
       },
       {"pkzip.exe", "zip2exe.exe"},
       true,
       true},
      // The catalog path cannot then be made current either: the caller's
      // directory is restored instead of staying in the working path.
      {"missing catalog path",
       [](CatalogRoot& r, CXCatalog&) { fs::remove_all(Disk(r.out())); },
       CXCatalog::CCE_COPY_FAILED,
       program_to_catalog_path,
       {"pkzip.exe", "zip2exe.exe"},
       true,
       false},
      // The last rename fails after the lookup file and the first program
      // took their places: they are put back.
      {"catalog path's program cannot be replaced",
       directory_in_place_of(&CatalogRoot::out, "CTLG0012.exe"),
       CXCatalog::CCE_COPY_FAILED,
       program_to_catalog_path,
       {"pkzip.exe", "zip2exe.exe"},
       true,
       true},
      // Before any rename: what the lookup file replaces cannot be kept.
      {"lookup file in Catalog cannot be replaced",
       directory_in_place_of(&CatalogRoot::outputs, "svclut.txt"),
       CXCatalog::CCE_COPY_FAILED,
       [](const CatalogRoot& r) {
         return "Unable to copy file from: " + r.db() + "\\svclut.txt to: " + r.outputs() +
                "\\svclut.txt\nNT #5\n";
       },
       {"pkzip.exe", "zip2exe.exe"},
       true,
       true},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.what);
    CatalogRoot root;
    CXCatalog catalog;
    root.Ready(&catalog);
    WritePreviousOutputs(root);
    f.arrange(root, catalog);
    const std::map<std::string, std::string> previous = Outputs(root);
    fs::path caller = fs::current_path();
    char message[512];
    std::memset(message, 'x', sizeof message);

    {
      orvanel::ScopedEnv scoped(&env);
      EXPECT_EQ(f.result, catalog.CompressCatalog(message, sizeof message));
    }
    env.Refuse("", 0);

    EXPECT_EQ(Disk(f.message(root)), message);
    // The maintenance tier gives the tools the code the message ends with,
    // 0 for a message that carries none.
    const std::string said = f.message(root);
    const size_t code_at = said.rfind("NT #");
    EXPECT_EQ(code_at == std::string::npos ? 0ul : std::stoul(said.substr(code_at + 4)),
              orvanel_maintenance::LastPackagingCode());
    EXPECT_EQ(previous, Outputs(root)) << "the outputs of the run before changed";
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

// Fails the n-th copy packaging asks for, as a full disk fails it, or the
// n-th rename, as a reader that holds the old file may refuse it.
class FaultyCopyEnv : public orvanel::EnvWrapper {
 public:
  enum Kind { kCopy, kRename };
  FaultyCopyEnv(Kind kind, int nth, unsigned long code)
      : EnvWrapper(orvanel::Env::Default()), kind_(kind), nth_(nth), code_(code) {}

  orvanel::Status CopyWholeFile(const char* from, const char* to) override {
    if (Fails(kCopy)) return orvanel::Status::FromCode(code_);
    return EnvWrapper::CopyWholeFile(from, to);
  }
  orvanel::Status CopyToNewFile(const char* from, const char* to) override {
    if (Fails(kCopy)) return orvanel::Status::FromCode(code_);
    return EnvWrapper::CopyToNewFile(from, to);
  }
  orvanel::Status RenameFile(const char* from, const char* to) override {
    if (Fails(kRename)) return orvanel::Status::FromCode(code_);
    return EnvWrapper::RenameFile(from, to);
  }

  bool failed() const { return seen_ >= nth_; }

 private:
  bool Fails(Kind kind) { return kind == kind_ && ++seen_ == nth_; }

  Kind kind_;
  int nth_;
  unsigned long code_;
  int seen_ = 0;
};

// Packaging copies the tables into the working path and the outputs beside
// their targets, then renames each into place: a copy or a rename refused
// at any of these steps fails the run, leaves the outputs of the run
// before as they were and no copy behind, and the next run succeeds.
TEST(CompressCatalog, ACopyOrRenameRefusedAtAnyStepLeavesTheOutputsOfTheRunBefore) {
  struct Case {
    const char* what;
    FaultyCopyEnv::Kind kind;
    unsigned long code;
  };
  for (const Case& c : {Case{"copy, disk full", FaultyCopyEnv::kCopy, 112},
                        Case{"rename, refused", FaultyCopyEnv::kRename, 5}}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(nth));
      CatalogRoot root;
      CXCatalog catalog;
      root.Ready(&catalog);
      WritePreviousOutputs(root);
      const std::map<std::string, std::string> previous = Outputs(root);
      orvanel_test::InDirectory stay(fs::current_path().string());
      char message[4096] = "";
      FaultyCopyEnv env(c.kind, nth, c.code);
      CXCatalog::Ctlg_Compress_Error_t result;
      {
        orvanel::ScopedEnv scoped(&env);
        result = catalog.CompressCatalog(message, sizeof message);
      }
      if (!env.failed()) {
        EXPECT_EQ(CXCatalog::CCE_NO_ERROR, result) << "every step done";
        EXPECT_GT(nth, 2);
        break;
      }
      EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, result);
      EXPECT_EQ(0u, std::string(message).rfind("Unable to copy file from: ", 0)) << message;
      EXPECT_EQ(previous, Outputs(root)) << "the outputs of the run before changed";
      ExpectNoPartialCopies(root);
      EXPECT_FALSE(FileExists(Disk(root.work())));
      EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(nullptr, 0));
      EXPECT_EQ("program CTLG0012", ReadFile(Disk(root.out() + "\\CTLG0012.exe")));
    }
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
    EXPECT_EQ(Disk("Unable to copy file from: " + root.db() + "\\" + order[first_missing] +
                   " to: " + root.work() + "\\" + order[first_missing] + "\nNT #2\n"),
              std::string(message));
  }
}

// The outputs change together or not at all: a failure after the lookup
// file was copied leaves no new lookup file beside the previous program.
TEST(CompressCatalog, AFailureAfterTheLookupCopyPublishesNothing) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/false);
  CXCatalog catalog;
  root.Configure(&catalog);
  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(nullptr, 0));
  EXPECT_FALSE(FileExists(Disk(root.outputs() + "\\svclut.txt")));
  EXPECT_TRUE(ListDir(Disk(root.outputs())).empty());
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

  EXPECT_EQ(Disk("Unable to copy file from: db\\svclut.txt to: \\Catalog\\svclut.txt\nNT #161\n"),
            std::string(message));
  EXPECT_TRUE(root.ToolRuns().empty());
  EXPECT_EQ("untouched", ReadFile(Disk(root.work() + "\\stray.txt")));
  EXPECT_FALSE(FileExists(Disk(root.outputs() + "\\svclut.txt")));
  EXPECT_TRUE(IsCurrentDirectory(root.out()));
}

// The working path is emptied and removed: a working path that is, or
// holds, a directory packaging reads, runs from or fills is refused before
// anything is touched, whether that directory exists yet or not, however
// the path is spelled.
// "\\d" n times: a path n directories deep.
std::string Levels(int n) {
  std::string path;
  for (int i = 0; i < n; ++i) path += "\\d";
  return path;
}

TEST(CompressCatalog, AWorkingPathThatIsOrHoldsAKeptDirectoryIsRefused) {
  struct Case {
    const char* what;
    std::function<std::string(const CatalogRoot&)> working_path;
    std::function<std::string(const CatalogRoot&)> kept;
    bool holds;  // the working path holds the kept directory
    std::function<void(const CatalogRoot&, CXCatalog&)> arrange;
    bool posix_only;
    bool windows_only = false;
  };
  auto nothing = [](const CatalogRoot&, CXCatalog&) {};
  const Case cases[] = {
      {"database path", [](const CatalogRoot& r) { return r.db(); },
       [](const CatalogRoot& r) { return r.db(); }, false, nothing, false},
      {"database path, spelled otherwise", [](const CatalogRoot& r) { return r.db() + "\\..\\db"; },
       [](const CatalogRoot& r) { return r.db(); }, false, nothing, false},
      {"database path, with slashes and dots",
       [](const CatalogRoot& r) { return r.root() + "/./db/"; },
       [](const CatalogRoot& r) { return r.db(); }, false, nothing, false},
      {"catalog root", [](const CatalogRoot& r) { return r.root(); },
       [](const CatalogRoot& r) { return r.db(); }, true, nothing, false},
      {"the tools", [](const CatalogRoot& r) { return r.bin(); },
       [](const CatalogRoot& r) { return r.bin(); }, false, nothing, false},
      {"output directory", [](const CatalogRoot& r) { return r.outputs(); },
       [](const CatalogRoot& r) { return r.root() + "\\Catalog"; }, false, nothing, false},
      {"catalog path", [](const CatalogRoot& r) { return r.out(); },
       [](const CatalogRoot& r) { return r.out(); }, false, nothing, false},
      {"output directory not made yet", [](const CatalogRoot& r) { return r.outputs(); },
       [](const CatalogRoot& r) { return r.root() + "\\Catalog"; }, false,
       [](const CatalogRoot& r, CXCatalog&) { fs::remove_all(Disk(r.outputs())); }, false},
      {"above the catalog root", [](const CatalogRoot& r) { return r.root() + "\\.."; },
       [](const CatalogRoot& r) { return r.db(); }, true, nothing, false},
      // Windows compares names without case, also of paths not made yet.
      {"catalog path not made yet, in other case",
       [](const CatalogRoot& r) { return r.root() + "\\LATER"; },
       [](const CatalogRoot& r) { return r.root() + "\\later"; }, false,
       [](const CatalogRoot& r, CXCatalog& c) { c.SetCatalogPath((r.root() + "\\later").c_str()); },
       false, true},
      {"catalog path not made yet", [](const CatalogRoot& r) { return r.root() + "\\later"; },
       [](const CatalogRoot& r) { return r.root() + "\\later"; }, false,
       [](const CatalogRoot& r, CXCatalog& c) { c.SetCatalogPath((r.root() + "\\later").c_str()); },
       false},
      {"holds a catalog path not made yet", [](const CatalogRoot& r) { return r.root() + "\\new"; },
       [](const CatalogRoot& r) { return r.root() + "\\new\\out"; }, true,
       [](const CatalogRoot& r, CXCatalog& c) {
         c.SetCatalogPath((r.root() + "\\new\\out").c_str());
       },
       false},
      {"a link to the catalog root", [](const CatalogRoot& r) { return r.root() + "-link"; },
       [](const CatalogRoot& r) { return r.db(); }, true,
       [](const CatalogRoot& r, CXCatalog&) {
         fs::create_directory_symlink(Disk(r.root()), Disk(r.root() + "-link"));
       },
       true},
      {"the parent of a linked database path",
       [](const CatalogRoot& r) { return r.root() + "\\elsewhere"; },
       [](const CatalogRoot& r) { return r.root() + "\\linked\\db"; }, true,
       [](const CatalogRoot& r, CXCatalog& c) {
         fs::create_directories(Disk(r.root() + "\\elsewhere\\db"));
         fs::create_directory_symlink(Disk(r.root() + "\\elsewhere"), Disk(r.root() + "\\linked"));
         for (const std::string& name : TableFileNames("0012")) {
           fs::copy_file(Disk(r.db() + "\\" + name), Disk(r.root() + "\\elsewhere\\db\\" + name));
         }
         fs::copy_file(Disk(r.db() + "\\svclut.txt"),
                       Disk(r.root() + "\\elsewhere\\db\\svclut.txt"));
         c.SetDBPath((r.root() + "\\linked\\db").c_str());
       },
       true},
      // Links that lead deeper than their own text (and than the whole
      // scratch path): the real catalog root, or the tools, forty
      // directories down, given through a link.
      {"an ancestor of a catalog root reached through a deep link",
       [](const CatalogRoot& r) { return r.root() + "-deep\\a\\b"; },
       [](const CatalogRoot& r) { return r.root() + "-r\\db"; }, true,
       [](const CatalogRoot& r, CXCatalog& c) {
         const std::string real = r.root() + "-deep\\a\\b" + Levels(40) + "\\root";
         fs::create_directories(Disk(real));
         fs::copy(Disk(r.root()), Disk(real), fs::copy_options::recursive);
         fs::create_directory_symlink(Disk(real), Disk(r.root() + "-r"));
         c.SetDBPath((r.root() + "-r\\db").c_str());
       },
       true},
      {"an ancestor of the tools reached through a deep link",
       [](const CatalogRoot& r) { return r.root() + "-tools\\a"; },
       [](const CatalogRoot& r) { return r.bin(); }, true,
       [](const CatalogRoot& r, CXCatalog&) {
         const std::string real = r.root() + "-tools\\a" + Levels(40) + "\\bin";
         fs::create_directories(Disk(real));
         fs::copy(Disk(r.bin()), Disk(real), fs::copy_options::recursive);
         fs::remove_all(Disk(r.bin()));
         fs::create_directory_symlink(Disk(real), Disk(r.bin()));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.posix_only && orvanel_test::OnWindows()) continue;
    if (c.windows_only && !orvanel_test::OnWindows()) continue;
    CatalogRoot root;
    CXCatalog catalog;
    root.Ready(&catalog);
    WritePreviousOutputs(root);
    c.arrange(root, catalog);
    std::string working_path = c.working_path(root);
    catalog.SetWorkingPath(working_path.c_str());
    const std::map<std::string, std::string> previous = Outputs(root);
    const bool working_path_existed = fs::exists(Disk(working_path));
    char message[512];

    EXPECT_EQ(CXCatalog::CCE_WORKING_PATH_FAILED, catalog.CompressCatalog(message, sizeof message));

    EXPECT_EQ(Disk("The working path " + working_path + (c.holds ? " holds" : " is also") +
                   " the directory " + c.kept(root) + ": it would be emptied and removed.\n"),
              std::string(message));
    EXPECT_TRUE(root.ToolRuns().empty());
    for (const std::string& name : TableFileNames("0012")) {
      EXPECT_TRUE(FileExists(Disk(root.db() + "\\" + name))) << name;
    }
    EXPECT_TRUE(FileExists(Disk(root.db() + "\\svclut.txt")));
    for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
      EXPECT_TRUE(FileExists(Disk(root.bin() + "\\" + tool))) << tool;
    }
    EXPECT_EQ(previous, Outputs(root));
    EXPECT_EQ(working_path_existed, fs::exists(Disk(working_path)));
    ExpectNoPartialCopies(root);
  }
}

// Of several refusals before anything is touched, the one of the earliest
// step is given: no catalog root and lines missing from the lookup file
// (step 2), the working path (step 3), an empty catalog path on posix (step
// 9).
TEST(CompressCatalog, TheEarliestRefusalIsReported) {
  const struct {
    const char* what;
    bool no_root, lines_missing, shared_working_path, empty_catalog_path;
    const char* starts;
  } cases[] = {
      {"no root before the working path", true, false, true, false, "Unable to copy file from: db"},
      {"no root before missing lines", true, true, false, false, "Unable to copy file from: db"},
      {"missing lines before the working path", false, true, true, false,
       "Unable to copy file from: "},
      {"the working path before the catalog path", false, false, true, true, "The working path "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CatalogRoot root;
    CXCatalog catalog;
    root.Ready(&catalog);
    if (c.lines_missing) {
      // The lookup file cannot be made where the database path does not
      // exist: the line of a row that was committed is missing.
      CreateTablesIn(root.work() + "-tables", &catalog);
      catalog.SetDBPath((root.root() + "\\absent").c_str());
      CXCatalogCategory entry = orvanel_test::Category(2, 1, 5, "Lost", "");
      EXPECT_EQ(1u, catalog.Add(&entry));
      catalog.SetDBPath(root.db().c_str());
    }
    if (c.no_root) catalog.SetDBPath("db");
    if (c.shared_working_path) catalog.SetWorkingPath(root.db().c_str());
    if (c.empty_catalog_path) catalog.SetCatalogPath("");
    char message[512];
    const CXCatalog::Ctlg_Compress_Error_t result =
        catalog.CompressCatalog(message, sizeof message);
    EXPECT_EQ(std::string(message).rfind(c.starts, 0), 0u) << message;
    EXPECT_EQ(c.shared_working_path && !c.no_root && !c.lines_missing
                  ? CXCatalog::CCE_WORKING_PATH_FAILED
                  : CXCatalog::CCE_COPY_FAILED,
              result);
    EXPECT_TRUE(root.ToolRuns().empty());
  }
}

// On posix "\CTLG<sid>.exe" would be a file in the root of the whole file
// system: refused, as step 9's copy, before anything is touched. (Windows
// keeps the root of the current drive.)
TEST(CompressCatalog, AnEmptyCatalogPathIsRefusedOnPosix) {
  if (orvanel_test::OnWindows()) GTEST_SKIP() << "the root of the current drive on Windows";
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  WritePreviousOutputs(root);
  const bool in_root_before = fs::exists("/CTLG0012.exe");
  CXCatalog catalog;
  root.Configure(&catalog);
  catalog.SetCatalogPath("");
  const std::map<std::string, std::string> previous = Outputs(root);
  char message[512];

  EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(message, sizeof message));

  EXPECT_EQ(Disk("Unable to copy file from: " + root.work() + "\\CTLG0012.exe to: /CTLG0012.exe\n"),
            std::string(message));
  EXPECT_EQ(in_root_before, fs::exists("/CTLG0012.exe"));
  EXPECT_TRUE(root.ToolRuns().empty());
  EXPECT_FALSE(FileExists(Disk(root.work())));
  EXPECT_EQ(previous, Outputs(root));
}

// A service entry whose lookup line never reached svclut.txt would be
// missing from the broadcast: packaging refuses, as a failed copy of the
// lookup file, until the lookup file begins anew.
TEST(CompressCatalog, RefusesWhileALookupLineIsMissing) {
  CatalogRoot root;
  root.WriteTables();
  root.InstallFakeTools(/*makes_program=*/true);
  WritePreviousOutputs(root);
  fs::remove(Disk(root.db() + "\\svclut.txt"));
  CXCatalog catalog;
  root.Configure(&catalog);
  CreateTablesIn(root.work() + "-tables", &catalog);
  const std::string absent = root.root() + "\\absent";
  catalog.SetDBPath(absent.c_str());
  CXCatalogCategory lost = orvanel_test::Category(2, 1, 5, "Lost", "");
  EXPECT_EQ(1u, catalog.Add(&lost));  // the row is committed; its line is lost
  // The next category makes the file, without the lost line.
  catalog.SetDBPath(root.db().c_str());
  CXCatalogCategory kept = orvanel_test::Category(3, 1, 6, "Kept", "");
  catalog.Add(&kept);
  const std::map<std::string, std::string> previous = Outputs(root);
  const std::string refusal = Disk("Unable to copy file from: " + root.db() +
                                   "\\svclut.txt to: " + root.outputs() + "\\svclut.txt\nNT #3\n");
  char message[512];

  // Again and again: the missing line does not turn up.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CXCatalog::CCE_COPY_FAILED, catalog.CompressCatalog(message, sizeof message));
    EXPECT_EQ(refusal, std::string(message));
    EXPECT_TRUE(root.ToolRuns().empty());
    EXPECT_EQ(previous, Outputs(root));
    EXPECT_FALSE(FileExists(Disk(root.work())));
  }

  // A category added now begins the lookup file anew, complete.
  CXCatalogCategory fresh = orvanel_test::Category(4, 1, 7, "Fresh", "");
  catalog.Add(&fresh);
  EXPECT_EQ(CXCatalog::CCE_NO_ERROR, catalog.CompressCatalog(message, sizeof message)) << message;
  EXPECT_EQ("Fresh\t\t\t7\t\t\t1179655\r\n", ReadFile(Disk(root.outputs() + "\\svclut.txt")));
}

TEST(CompressCatalog, TheMessageIsCutToTheBuffer) {
  // A failure with a long message: the lookup file is missing.
  struct Case {
    size_t size;  // given to CompressCatalog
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
    EXPECT_EQ(std::string(sizeof buffer - written, '#'),
              std::string(buffer + written, buffer + sizeof buffer));
  }
}

TEST(CompressCatalog, AFailureAfterASuccessClearsTheOldMessageFirst) {
  CatalogRoot root;
  CXCatalog catalog;
  root.Ready(&catalog);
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
