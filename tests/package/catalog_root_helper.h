// A scratch catalog root laid out as packaging expects it:
//
//   ROOT\bin       the two tools (fake or real)      ROOT\db    tables, svclut.txt
//   ROOT\Catalog   the outputs                       ROOT\out   the catalog path
//   ROOT\work      the working path (not made)       ROOT\tools.log
//
// Paths are given in catalog style, with "\" after the scratch directory;
// Disk() turns one into a path the test's own file functions take.

#ifndef ORVANEL_TESTS_PACKAGE_CATALOG_ROOT_HELPER_H_
#define ORVANEL_TESTS_PACKAGE_CATALOG_ROOT_HELPER_H_

#include <filesystem>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"
#include "support/test_support.h"

namespace orvanel_test {

std::string Disk(const std::string& catalog_path);

class CatalogRoot {
 public:
  CatalogRoot();
  // Unsets the fake tools' environment and leaves the scratch directory, so
  // that it can be removed.
  ~CatalogRoot();

  std::string root() const { return root_; }
  std::string db() const { return root_ + "\\db"; }
  std::string work() const { return root_ + "\\work"; }
  std::string out() const { return root_ + "\\out"; }
  std::string outputs() const { return root_ + "\\Catalog"; }
  std::string bin() const { return root_ + "\\bin"; }
  std::string log() const { return root_ + "\\tools.log"; }

  // Small table files of server 0012, each with its own content, and a
  // svclut.txt beside them.
  void WriteTables();
  // The fake tool as pkzip.exe and zip2exe.exe; when `makes_program`, the
  // fake zip2exe.exe leaves NAME.exe behind. Every run is logged.
  void InstallFakeTools(bool makes_program);
  // The real tools from the build; false when they are not built.
  bool InstallRealTools();
  // Server 0012 with db(), work() and out().
  void Configure(CXCatalog* catalog) const;
  // Ready to package: the tables written, the fake tools making the
  // program, and `catalog` configured.
  void Ready(CXCatalog* catalog);

  // The logged runs of the fake tools: NAME|DIRECTORY|FILES|ARGUMENTS...
  std::vector<std::string> ToolRuns() const;

 private:
  ScratchDir scratch_;
  std::filesystem::path start_;
  std::string root_;
};

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_PACKAGE_CATALOG_ROOT_HELPER_H_
