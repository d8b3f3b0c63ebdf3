/*
 * Builds a throwaway directory tree in which packaging can run and points a CXCatalog at it. The
 * constructor makes the directories, the test then fills them with tables and tools, and ToolRuns
 * reads back what the fake tools logged. Paths stay in catalog style until a file call here needs
 * one, when Disk converts it.
 */
#include "catalog_root_helper.h"

#include <sstream>

namespace orvanel_test {

namespace fs = std::filesystem;

namespace {

std::string FakeTool() {
  return BinDir() + (OnWindows() ? "/orvanel_fake_tool.exe" : "/orvanel_fake_tool");
}

// MinGW's copy_file does not replace an existing file, whatever it is told.
void CopyReplacing(const std::string& from, const std::string& to) {
  // A missing file only makes this return false, so a first install works too.
  fs::remove(to);
  fs::copy_file(from, to);
}

}  // namespace

std::string Disk(const std::string& catalog_path) {
  std::string path = catalog_path;
  if (!OnWindows()) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
  }
  return path;
}

CatalogRoot::CatalogRoot() : start_(fs::current_path()), root_(scratch_.path() + "\\root") {
  // root_ comes first: create_directory makes one level, and the others lie inside it.
  for (const std::string& dir : {root_, db(), out(), outputs(), bin()}) {
    fs::create_directory(Disk(dir));
  }
}

CatalogRoot::~CatalogRoot() {
  SetEnvironment("ORVANEL_FAKE_TOOL_LOG", "");
  SetEnvironment("ORVANEL_FAKE_TOOL_MAKES", "");
  // Takes the failure instead of an exception, which would end the program if it left a
  // destructor.
  std::error_code ignored;
  fs::current_path(start_, ignored);
}

void CatalogRoot::WriteTables() {
  for (const std::string& name : TableFileNames("0012")) {
    WriteFile(Disk(db() + "\\" + name), "table file " + name + "\r\n\x1a");
  }
  WriteFile(Disk(db() + "\\svclut.txt"), "1,2,3\r\n");
}

void CatalogRoot::InstallFakeTools(bool makes_program) {
  for (const char* name : {"pkzip.exe", "zip2exe.exe"}) {
    CopyReplacing(FakeTool(), Disk(bin() + "\\" + name));
  }
  SetEnvironment("ORVANEL_FAKE_TOOL_LOG", Disk(log()));
  // Set either way, so a call with false undoes an earlier true, as after Ready.
  SetEnvironment("ORVANEL_FAKE_TOOL_MAKES", makes_program ? "1" : "");
}

bool CatalogRoot::InstallRealTools() {
  for (const char* name : {"pkzip.exe", "zip2exe.exe"}) {
    std::string built = BinDir() + "/" + name;
    if (!FileExists(built)) return false;
    CopyReplacing(built, Disk(bin() + "\\" + name));
  }
  return true;
}

void CatalogRoot::Configure(CXCatalog* catalog) const {
  // Hexadecimal: 0x12 in four digits is the 0012 of the table file names.
  catalog->SetServerID(0x12);
  catalog->SetDBPath(db().c_str());
  catalog->SetWorkingPath(work().c_str());
  catalog->SetCatalogPath(out().c_str());
}

void CatalogRoot::Ready(CXCatalog* catalog) {
  WriteTables();
  InstallFakeTools(/*makes_program=*/true);
  Configure(catalog);
}

std::vector<std::string> CatalogRoot::ToolRuns() const {
  std::vector<std::string> runs;
  std::istringstream lines(ReadFile(Disk(log())));
  // A final newline adds no empty entry: two logged lines give two runs.
  for (std::string line; std::getline(lines, line);) runs.push_back(line);
  return runs;
}

}  // namespace orvanel_test
