// orvanel diff: what changed between two catalogs, such as two broadcasts
// of one server.

#include "args.h"
#include "catalog_diff.h"
#include "catalog_store.h"
#include "command.h"
#include "failure.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

// As with diff(1), trouble (a catalog that cannot be read) is status 2, so
// that 1 always means "they differ".
Catalog Load(const std::string& dir) {
  // Finding the directory and reading the catalog both sit inside the try, so a Failure from
  // either is restated. Exceptions of other types pass through unchanged.
  try {
    return LoadCatalog(DirToRead(dir));
  } catch (const Failure& failure) {
    // The message is kept and only the status is replaced: the status 1 that LoadCatalog fails
    // with would tell a script that the catalogs differ.
    throw Failure(kExitBadInput, failure.what(), false);
  }
}

int RunDiff(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"json", false}}, 2, 2);
  // C++ leaves open which of the two loads runs first, so when neither directory can be read the
  // message may name either one. The argument order still holds: A is the side records are removed
  // from, B the side they are added in.
  CatalogDiff diff = DiffCatalogs(Load(args.positional()[0]), Load(args.positional()[1]));
  Print(args.Has("json") ? RenderDiffJson(diff) : RenderDiff(diff));
  // kExitFailed here means a difference was found, not that something went wrong; trouble in
  // loading has left through Load's exception before this line.
  return diff.equal() ? kExitOk : kExitFailed;
}

}  // namespace

const Command kDiffCommand = {
    "diff",
    "[--json] A B",
    "Show what changed between the catalogs in A and B.",
    "Reads the catalogs in the directories A and B (reading changes nothing)\n"
    "and prints, table by table, the records removed from A, changed, and\n"
    "added in B, one per line. Records are matched by identifier; a changed\n"
    "record lists each field that differs with both values. Services are\n"
    "compared by their decoded protocol address and free flag, not by the\n"
    "encoded text, which differs on every encoding.\n"
    "\n"
    "Options:\n"
    "  --json   print the differences as one JSON object:\n"
    "           {\"equal\": BOOL, \"server\": {\"a\", \"b\"} when it differs,\n"
    "            \"changes\": [{\"table\", \"id\", \"change\": \"removed\"|\"changed\"|\n"
    "            \"added\", \"record\" or \"fields\": {NAME: {\"a\", \"b\"}}}]}\n"
    "\n"
    "Exit status: as diff(1), 0 the catalogs are equal; 1 they differ; 2 bad\n"
    "usage, or a catalog that cannot be read.\n",
    RunDiff,
};

}  // namespace orvanel_cli
