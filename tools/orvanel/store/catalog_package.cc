/*
 * Packages one server's catalog by preparing a fixed directory layout and then handing it to the
 * library's packager. The parent of the database path is the root: its bin holds the two tools,
 * its Catalog takes output. PackageCatalog first checks what must exist, then makes and registers
 * missing directories, and only then sets the paths and compresses. It does not look into the
 * working directory, which packaging empties, so RequireEmptyWorkingDir has to run before it for a
 * directory the user named.
 */
#include "store/catalog_package.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/printable.h"
#include "orvanel/Orvanel.h"
#include "orvanel/maintenance.h"
#include "store/catalog_check.h"

namespace orvanel_cli {

namespace {

// A directory that already exists is no error here, so callers need not test for it first.
void MakeDirs(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) Failed("cannot make " + PathText(dir) + ": " + error.message());
}

// The directories that packaging made and the files it stages in them,
// removed should it be ended from outside (base/host.h): each missing directory
// of a path before it is made, then, in the output directories, the staged
// files of this run.
class MadeForPackaging {
 public:
  // Each missing directory is registered before MakeDirs runs, so an interruption between the two
  // steps still finds it listed. With only /srv present, a `dir` of /srv/a/b registers /srv/a,
  // then /srv/a/b. Directories that were already there are not registered and so are not removed.
  void Dirs(const fs::path& dir, Made what) {
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path p = dir; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
      missing.insert(missing.begin(), p);
      // A root path is its own parent, so without this the walk would not end where even the root
      // is reported missing.
      if (p == p.parent_path()) break;
    }
    for (const fs::path& p : missing) {
      // Only `dir` itself takes the caller's kind; a parent made on the way is registered as an
      // empty directory.
      made_.emplace_back(new RemovedOnInterrupt(p, p == dir ? what : Made::kEmptyDir));
    }
    MakeDirs(dir);
  }
  void StagedIn(const fs::path& dir) {
    made_.emplace_back(new RemovedOnInterrupt(dir, Made::kNewNames));
  }

 private:
  std::vector<std::unique_ptr<RemovedOnInterrupt>> made_;
};

// The library's messages span lines ("...\nNT #2\n"); a command's error is
// one line.
std::string OneLine(const char* message) {
  std::string line;
  for (const char* c = message; *c != '\0'; ++c) {
    // A line end becomes a space only when more text follows: "failed\nNT #2\n" gives "failed NT
    // #2".
    if (*c == '\n') {
      if (c[1] != '\0') line += " ";
    } else {
      line += *c;
    }
  }
  return line;
}

// Twelve characters are four of prefix, four that are not checked, and the extension:
// "SVC_0012.dbf" splits into "SVC_" and ".dbf". The length test comes first because substr(8)
// throws on a name shorter than eight. Case matters here.
bool IsTableFileName(const std::string& name) {
  if (name.size() != 12) return false;
  const std::string stem = name.substr(0, 4);
  const std::string extension = name.substr(8);
  bool table = stem == "CAT_" || stem == "SVC_" || stem == "BRDC" || stem == "DPAT";
  return (table && (extension == ".dbf" || extension == ".cdx")) ||
         (stem == "CTLG" && (extension == ".zip" || extension == ".exe"));
}

// Gives `to` no second chance: a tool that cannot be read or written ends
// the packaging before anything of it is made.
void CopyTool(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) {
    Failed("cannot copy " + PathText(from) + " to " + PathText(to) +
           " (the packaging tools are installed beside orvanel): " + error.message());
  }
}

// A file the library would fail on with a bare code ("NT #2") is named
// first, with the reason in words.
void RequireLookupFile(const fs::path& db) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(db, error)) {
    std::string name = entry.path().filename().string();
    // Lowercased before comparing, so a file named SVCLUT.TXT counts too.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "svclut.txt") return;
  }
  Failed(PathText(db / "svclut.txt") +
         ": No such file or directory (packaging sends it with the tables; 'orvanel create' " +
         "writes one, empty when the catalog has no service entries)");
}

}  // namespace

// Tools beside the program win over the installed directory. The fallback is not tested here; if
// it lacks a tool, the copy fails and names the path.
fs::path ShippedToolsDir() {
  fs::path from = ProgramDir();
  std::error_code missing;
  if (fs::exists(from / "pkzip.exe", missing)) return from;
  return (from / ORVANEL_INSTALLED_TOOLS_DIR).lexically_normal();
}

// `bin` must exist already, since copying makes no directories. The source directory is returned.
fs::path CopyShippedTools(const fs::path& bin) {
  fs::path from = ShippedToolsDir();
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) CopyTool(from / tool, bin / tool);
  return from;
}

void RequireEmptyWorkingDir(const fs::path& work) {
  std::error_code error;
  if (!fs::exists(work, error)) return;
  if (!fs::is_directory(work, error)) Failed(PathText(work) + ": not a directory");
  std::vector<std::string> names;
  bool leftovers = true;
  for (const auto& entry : fs::directory_iterator(work, error)) {
    names.push_back(entry.path().filename().string());
    // One subdirectory or one foreign name clears the flag for good, so the hint about a killed
    // run appears only when every entry fits.
    leftovers = leftovers && entry.is_regular_file(error) && IsTableFileName(names.back());
  }
  if (names.empty()) return;
  std::sort(names.begin(), names.end());
  std::string held;
  for (size_t i = 0; i < names.size() && i < 5; ++i) {
    held += (i == 0 ? "" : ", ") + PrintableText(names[i]);
  }
  // With seven entries, the first five in sorted order are named, then "and 2 more".
  if (names.size() > 5) held += " and " + std::to_string(names.size() - 5) + " more";
  Failed("--work " + PathText(work) + " is not empty (it holds " + held +
         "): packaging empties its working directory, so it takes only a new or empty one" +
         (leftovers ? "; these look like what a killed packaging run left, which may go" : "") +
         "; leave out --work for a fresh one");
}

std::string PackageName(uint16_t server) {
  char name[32];
  // The number is written in lowercase hex, padded to four digits: server 18 gives "0012", and the
  // largest, 65535, gives "ffff".
  std::snprintf(name, sizeof name, "%s%04x.exe", CXCatalog::m_cszCatalogName, server);
  return name;
}

Package PackageCatalog(uint16_t server, const fs::path& db, const fs::path& catalog,
                       const fs::path& work) {
  std::error_code error;
  if (!fs::is_directory(db, error)) Failed(PathText(db) + ": no such directory");
  fs::path root = db.parent_path();
  RequireLookupFile(db);
  fs::path tools_from;
  MadeForPackaging made;
  // An existing bin is left untouched, even when a tool is missing from it; `tools_from` then
  // stays empty.
  if (!fs::exists(root / "bin", error)) {
    made.Dirs(root / "bin", Made::kTree);
    tools_from = CopyShippedTools(root / "bin");
  }
  // Checked whether bin was just filled or was there before, so a missing tool is named before the
  // packager starts.
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    fs::path path = root / "bin" / tool;
    if (!fs::is_regular_file(path, error)) {
      Failed(PathText(path) + " is missing: the catalog root " + PathText(root) +
             " needs bin/pkzip.exe and bin/zip2exe.exe");
    }
  }
  made.Dirs(root / "Catalog", Made::kEmptyDir);
  made.Dirs(catalog, Made::kEmptyDir);
  made.StagedIn(root / "Catalog");
  made.StagedIn(catalog);

  // Packaging leaves the catalog path as the current directory.
  CurrentDirectory current;
  CXCatalog packager;
  packager.SetServerID(server);
  packager.SetDBPath(PathText(db).c_str());
  packager.SetCatalogPath(PathText(catalog).c_str());
  packager.SetWorkingPath(PathText(work).c_str());
  char message[1024];
  if (packager.CompressCatalog(message, sizeof message) != CXCatalog::CCE_NO_ERROR) {
    const std::string line = OneLine(message);
    // The code is told only where the system has words for it.
    const unsigned long code = orvanel_maintenance::LastPackagingCode();
    const bool told = code != 0 && orvanel_maintenance::SystemCodeWords(code) != nullptr;
    Failed("packaging failed: " + line + (told ? " (" + CodeInWords(code) + ")" : ""));
  }
  std::string name = PackageName(server);
  // These paths are composed, not looked up on disk; they rest on the packager having reported no
  // error.
  return {root / "Catalog" / name, root / "Catalog" / "svclut.txt", catalog / name, tools_from};
}

}  // namespace orvanel_cli
