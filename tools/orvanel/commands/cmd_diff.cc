// orvanel diff: what changed between two catalogs, such as two broadcasts
// of one server.

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "commands/command.h"
#include "model/catalog_diff.h"
#include "store/catalog_servers.h"
#include "store/catalog_store.h"

namespace orvanel_cli {

namespace {

// As with diff(1), trouble (a catalog that cannot be read) is status 2, so
// that 1 always means "they differ".
Catalog Load(const std::string& text, const std::string* server) {
  try {
    const fs::path dir = DirToRead(text);
    // A null `server` leaves the choice to ChooseCatalogServer, which fails when the directory
    // holds several catalogs. That failure passes through the catch below as well.
    return LoadCatalog(dir, ChooseCatalogServer(dir, server));
  } catch (const Failure& failure) {
    // Only the status is replaced; the message and the usage mark are carried over, so the user
    // reads the same words as from other commands.
    throw Failure(kExitBadInput, failure.what(), failure.usage());
  }
}

int RunDiff(const std::vector<std::string>& words) {
  Args args = Args::Parse(
      words, {{"json", false}, {"server", true}, {"server-a", true}, {"server-b", true}}, 2, 2);
  // The option for one side wins over --server, and null means that none was given. With --server
  // 18 --server-b 19, A is read for 18 and B for 19. The pointers lead into `args`, which must
  // outlive both loads.
  auto server = [&](const char* side) -> const std::string* {
    if (args.Has(side)) return &args.Required(side);
    return args.Has("server") ? &args.Required("server") : nullptr;
  };
  // C++ does not fix which of the two arguments is evaluated first, so if neither catalog can be
  // read, either one's failure may be the one reported.
  CatalogDiff diff = DiffCatalogs(Load(args.positional()[0], server("server-a")),
                                  Load(args.positional()[1], server("server-b")));
  Print(args.Has("json") ? RenderDiffJson(diff) : RenderDiff(diff));
  // Here kExitFailed is the answer "they differ" and not trouble, which Load has already turned
  // into its own status. The differences are printed before it in both formats.
  return diff.equal() ? kExitOk : kExitFailed;
}

}  // namespace

const Command kDiffCommand = {
    "diff",
    "[--json] [--server ID] [--server-a ID] [--server-b ID] A B",
    "Show what changed between the catalogs in A and B.",
    "Reads the catalogs in the directories A and B (reading changes nothing)\n"
    "and prints, table by table, the records removed from A, changed, and\n"
    "added in B, one per line. Records are matched by identifier; a changed\n"
    "record lists each field that differs with both values. Services are\n"
    "compared by their decoded protocol address and free flag, not by the\n"
    "encoded text, which differs on every encoding.\n"
    "\n"
    "Options:\n"
    "  --server ID    the catalog of server ID in A and in B, when a directory\n"
    "                 holds several (then required)\n"
    "  --server-a ID  the same for A alone\n"
    "  --server-b ID  the same for B alone\n"
    "  --json         print the differences as one JSON object:\n"
    "                 {\"equal\": BOOL, \"server\": {\"a\", \"b\"} when it differs,\n"
    "                  \"changes\": [{\"table\", \"id\", \"change\": \"removed\"|\n"
    "                  \"changed\"|\"added\", \"record\" or \"fields\":\n"
    "                  {NAME: {\"a\", \"b\"}}}]}\n"
    "\n"
    "Exit status: as diff(1), 0 the catalogs are equal; 1 they differ; 2 bad\n"
    "usage, or a catalog that cannot be read.\n",
    RunDiff,
};

}  // namespace orvanel_cli
