// orvanel dump: a catalog as text tables, or as a JSON description that
// `orvanel create` takes back.

#include <cstdio>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "commands/command.h"
#include "io/catalog_json.h"
#include "io/catalog_print.h"
#include "orvanel/maintenance.h"
#include "store/catalog_check.h"
#include "store/catalog_servers.h"
#include "store/catalog_store.h"

namespace orvanel_cli {

namespace {

// A table another program holds may be changing under the reading: said,
// without taking anything, and read all the same.
void WarnOfHeldTables(const fs::path& dir, uint16_t server) {
  // Every table of the catalog is asked about, and each held one gets its own warning, so one busy
  // table does not hide another.
  for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
    const std::string base = CatalogTableName(t, server);
    if (TableHeld(PathText(dir / base))) {
      // Said on standard error, so that with --json the standard output holds nothing but the
      // description and can still be given to create.
      std::fprintf(stderr,
                   "orvanel dump: warning: %s is in use by another program right now; what "
                   "follows may be its unfinished work\n",
                   base.c_str());
    }
  }
}

// Settles the directory, then the server, then reads the whole catalog into memory and prints it
// in one of two forms.
int RunDump(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"json", false}, {"server", true}, {"legacy-utf8", false}}, 1, 1);
  const fs::path dir = DirToRead(args.positional()[0]);
  // Without --server a null pointer goes in, which leaves the choice to what DIR holds. With it,
  // the pointer leads into args, so args has to outlive the call.
  const uint16_t server =
      ChooseCatalogServer(dir, args.Has("server") ? &args.Required("server") : nullptr);
  // Needs the server chosen above, since the table names depend on it, and comes before the load,
  // so that the warning is already out if reading a half-written table fails.
  WarnOfHeldTables(dir, server);
  // The flag changes only how the stored bytes of the texts are read; code page 1252 is the
  // default.
  Catalog catalog = LoadCatalog(
      dir, server, args.Has("legacy-utf8") ? TableTexts::kUtf8Bytes : TableTexts::kCp1252);
  // Either form is built as a whole text before Print is called, so a failure while building it
  // leaves no partial output.
  Print(args.Has("json") ? WriteCatalogJson(catalog) : RenderCatalog(catalog));
  return kExitOk;
}

}  // namespace

// The fields are the name, the arguments, a one-line summary, the long help and the function to
// run. An option added to the list in RunDump has to be added to both the arguments and the help
// here.
const Command kDumpCommand = {
    "dump",
    "[--json] [--server ID] [--legacy-utf8] DIR",
    "Print the catalog in DIR.",
    "Opens the catalog found in DIR (its CAT_ table names the server) and prints\n"
    "its broadcasters, data paths, services and categories as aligned tables,\n"
    "each service with its protocol address in decimal, hexadecimal and as a\n"
    "dotted quad, and its free flag; then the category tree. The tables hold\n"
    "their texts in code page 1252; they are printed in UTF-8, columns aligned\n"
    "by characters (the bytes 1252 leaves undefined, 0x81, 0x8D, 0x8F, 0x90\n"
    "and 0x9D, as U+0081 and so on). A table another program holds right now\n"
    "is said on standard error, and read all the same.\n"
    "\n"
    "Options:\n"
    "  --json         print the catalog as a description in the schema of\n"
    "                 'orvanel create', which recreates the same catalog from it\n"
    "  --server ID    the catalog of server ID, when DIR holds several (then\n"
    "                 required)\n"
    "  --legacy-utf8  read the texts as the UTF-8 bytes that catalogs made by\n"
    "                 orvanel before 1252 texts stored; 'dump --json\n"
    "                 --legacy-utf8' then 'create --force' converts one\n"
    "\n"
    "Exit status: 0 printed; 1 no catalog in DIR (or none of server ID), or\n"
    "it cannot be read; 2 bad usage, DIR missing or no directory, or DIR\n"
    "holds several catalogs and --server is missing.\n",
    RunDump,
};

}  // namespace orvanel_cli
