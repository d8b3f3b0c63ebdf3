// orvanel dump: a catalog as text tables, or as a JSON description that
// `orvanel create` takes back.

#include "args.h"
#include "catalog_json.h"
#include "catalog_print.h"
#include "catalog_store.h"
#include "command.h"
#include "failure.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

// Prints one catalog, either as tables with a category tree or as JSON. The whole catalog is first
// read into the plain model, and the chosen renderer builds its full text from that model before
// Print is called, so a catalog that cannot be read leaves no partial output behind.
int RunDump(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"json", false}}, 1, 1);
  Catalog catalog = LoadCatalog(DirToRead(args.positional()[0]));
  Print(args.Has("json") ? WriteCatalogJson(catalog) : RenderCatalog(catalog));
  // Reached only after a complete read: LoadCatalog reports a missing catalog or an unreadable row
  // by a Failure with status 1, which skips this line.
  return kExitOk;
}

}  // namespace

const Command kDumpCommand = {
    "dump",
    "[--json] DIR",
    "Print the catalog in DIR.",
    "Opens the catalog found in DIR (its CAT_ table names the server) and prints\n"
    "its broadcasters, data paths, services and categories as aligned tables,\n"
    "each service with its protocol address in decimal, hexadecimal and as a\n"
    "dotted quad, and its free flag; then the category tree.\n"
    "\n"
    "Options:\n"
    "  --json   print the catalog as a description in the schema of\n"
    "           'orvanel create', which recreates the same catalog from it\n"
    "\n"
    "Exit status: 0 printed; 1 no catalog in DIR, or it cannot be read;\n"
    "2 bad usage.\n",
    RunDump,
};

}  // namespace orvanel_cli
