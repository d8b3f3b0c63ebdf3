// sender TOOLS_DIR: the sending side of a catalog. Lays out a catalog root
// in the current directory with the packaging tools of TOOLS_DIR (the
// installed ones: pkg-config's toolsdir, CMake's ORVANEL_TOOLS_DIR), then
// creates a catalog, fills it and packages it for broadcast.

#include <orvanel/Orvanel.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sender TOOLS_DIR\n");
    return 2;
  }
  // The catalog root cat/ holds bin/ (the tools), db/ (the database path)
  // and Catalog/; all must exist before packaging. Paths are absolute:
  // packaging changes the current directory.
  const fs::path root = fs::current_path() / "cat";
  const fs::path db = root / "db";
  for (const fs::path& dir : {db, root / "bin", root / "Catalog", root / "out"}) {
    fs::create_directories(dir);
  }
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    fs::copy_file(fs::path(argv[1]) / tool, root / "bin" / tool,
                  fs::copy_options::overwrite_existing);
  }

  fs::current_path(db);  // the tables are made in the current directory
  CXCatalog catalog;
  catalog.SetServerID(0x12);               // CAT_0012, SVC_0012, BRDC0012, DPAT0012
  catalog.SetDBPath(db.string().c_str());  // svclut.txt and the tables packaging takes
  catalog.SetWorkingPath((root / "work").string().c_str());  // packaging's scratch, emptied
  catalog.SetCatalogPath((root / "out").string().c_str());   // a second copy of the package
  if (catalog.CreateCatalog() != 1) {
    std::fprintf(stderr, "sender: cannot create the catalog in %s\n", db.string().c_str());
    return 1;
  }

  CXBroadcaster broadcaster;
  broadcaster.SetID(1);
  broadcaster.SetAcronym("NORDSAT");
  CXDataPath path;
  path.SetID(10);
  path.SetBroadcasterID(1);
  path.SetDataLinkType(CXDataPath::DLT_DEFAULT);

  CXCatalogSvc service;
  service.SetID(101);
  service.SetProtocolAddress(0xEFC0000A);  // 239.192.0.10
  service.SetFree(1);
  unsigned short paths[10] = {10};
  service.SetDataPathID(paths, sizeof paths);

  CXCatalogCategory news, entry;  // service 101 under category 1
  news.SetID(1);
  news.SetParentID(0);
  news.SetName("News");
  entry.SetID(11);
  entry.SetParentID(1);
  entry.SetSvcID(101);
  entry.SetName("Headlines");
  entry.SetInfoFile("headlines.htm");

  if (catalog.Add(&broadcaster) != 1 || catalog.Add(&path) != 1 ||
      catalog.Add(&service) != 1 ||                           // stores the encoded address
      catalog.Add(&news) != 1 || catalog.Add(&entry) != 1) {  // the entry writes svclut.txt
    std::fprintf(stderr, "sender: a record was not added\n");
    return 1;
  }
  catalog.CloseCatalog();

  char message[256];
  if (catalog.CompressCatalog(message, sizeof message) != CXCatalog::CCE_NO_ERROR) {
    std::fprintf(stderr, "sender: %s", message);
    return 1;
  }
  std::printf("sent %s\n", (root / "out" / "CTLG0012.exe").string().c_str());
  return 0;
}
