/*
 * Checks the database directory and the two packing tools, makes the output directories, then has
 * CXCatalog compress the catalog. The checks come first so that a missing piece is reported by its
 * path, before anything is created. The library's own error text is folded into one line for the
 * command's message.
 */
#include "catalog_package.h"

#include <cstdio>
#include <system_error>

#include "failure.h"
#include "orvanel/Orvanel.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

void MakeDirs(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) Failed("cannot make " + PathText(dir) + ": " + error.message());
}

// The library's messages span lines ("...\nNT #2\n"); a command's error is
// one line.
std::string OneLine(const char* message) {
  // A newline becomes a space unless it ends the text, so "failed\nNT #2\n" gives "failed NT #2".
  std::string line;
  for (const char* c = message; *c != '\0'; ++c) {
    if (*c == '\n') {
      if (c[1] != '\0') line += " ";
    } else {
      line += *c;
    }
  }
  return line;
}

}  // namespace

// The server is written as at least four lower-case hex digits: 0x1A gives "001a".
std::string PackageName(uint16_t server) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%04x.exe", CXCatalog::m_cszCatalogName, server);
  return name;
}

Package PackageCatalog(uint16_t server, const fs::path& db, const fs::path& catalog,
                       const fs::path& work) {
  std::error_code error;
  if (!fs::is_directory(db, error)) Failed(PathText(db) + ": no such directory");
  fs::path root = db.parent_path();
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    fs::path path = root / "bin" / tool;
    if (!fs::is_regular_file(path, error)) {
      Failed(PathText(path) + " is missing: the catalog root " + PathText(root) +
             " needs bin/pkzip.exe and bin/zip2exe.exe");
    }
  }
  MakeDirs(root / "Catalog");
  MakeDirs(catalog);

  // Packaging leaves the catalog path as the current directory.
  CurrentDirectory current;
  // Declared after `current`, so it is destroyed before it.
  CXCatalog packager;
  packager.SetServerID(server);
  packager.SetDBPath(PathText(db).c_str());
  packager.SetCatalogPath(PathText(catalog).c_str());
  packager.SetWorkingPath(PathText(work).c_str());
  char message[1024];
  if (packager.CompressCatalog(message, sizeof message) != CXCatalog::CCE_NO_ERROR) {
    Failed("packaging failed: " + OneLine(message));
  }
  std::string name = PackageName(server);
  // These paths are put together from names; their existence is not tested here.
  return {root / "Catalog" / name, root / "Catalog" / "svclut.txt", catalog / name};
}

}  // namespace orvanel_cli
