// orvanel repair: what a killed writer left, mended by the table store as
// the tables' writer, and nothing else changed.

#include <cstdio>

#include "args.h"
#include "catalog/catalog_layout.h"
#include "catalog_check.h"
#include "catalog_servers.h"
#include "command.h"
#include "failure.h"
#include "paths.h"
#include "xbase/table_lock.h"
#include "xbase/table_repair.h"

namespace orvanel_cli {

namespace {

// Mends the tables of one server's catalog in two passes. RunRepair first asks of every table
// whether it is being written and gives up before changing anything if one is. Then it repairs
// table by table, going on past one that is refused, and gathers what was mended and what was
// refused in separate texts for standard output and stderr. Refusal turns a nonzero repair result
// into the words that follow the table's name.
std::string Refusal(unsigned long result) {
  switch (result) {
    // Still possible after the first pass found no table in use, since another program can start
    // writing between the two passes.
    case 32:
      return "is being written by another program; not repaired (try again when it is done)";
    case 13:
      return "is damaged beyond what repair mends (rows are lost); not repaired";
    case 5:
      return "is of a kind the table store does not write (or cannot be written); not repaired";
    default:
      return OpenFailureInWords(result) + "; not repaired";
  }
}

int RunRepair(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"server", true}}, 1, 1);
  const fs::path dir = DirToRead(args.positional()[0]);
  const uint16_t server =
      ChooseCatalogServer(dir, args.Has("server") ? &args.Required("server") : nullptr);
  // A table another program is writing is its writer's to finish: when one
  // is, nothing is touched.
  std::string busy;
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    bool in_use = false;
    const std::string name = PathText(dir / CatalogTableName(t, server));
    // Only a table known to be in use counts as busy. When the question itself fails, the table is
    // left to the second pass, where RepairTable gives its own result.
    if (orvanel::TableInUse(name.c_str(), &in_use) == 0 && in_use) {
      busy += (busy.empty() ? "" : ", ") + CatalogTableName(t, server);
    }
  }
  if (!busy.empty()) {
    Failed(PathText(dir) + ": " + busy +
           " is being written by another program; nothing repaired (try again when it is done)");
  }
  std::string said;
  std::string refused;
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    const std::string table = CatalogTableName(t, server);
    std::vector<std::string> repairs;
    // A result of 0 with an empty list means the table needed nothing, and no line is added for
    // it.
    unsigned long result = orvanel::RepairTable(PathText(dir / table).c_str(), &repairs);
    if (result != 0) {
      refused += "orvanel repair: " + table + " " + Refusal(result) + "\n";
      // The remaining tables are still repaired, so status 1 can come with repairs that were made
      // and stay made.
      continue;
    }
    for (const std::string& repair : repairs) said += table + ": " + repair + "\n";
  }
  // Printed before the refusals are looked at, so the changes already made are reported even when
  // the command fails.
  Print(said);
  if (!refused.empty()) {
    std::fputs(refused.c_str(), stderr);
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace

const Command kRepairCommand = {
    "repair",
    "[--server ID] DIR",
    "Mend what an interrupted writer left in the catalog in DIR.",
    "Takes each table of the catalog in DIR as its writer and mends what a\n"
    "killed writer can leave: drops the rows of an unfinished commit, rebuilds\n"
    "an index that is missing or disagrees with its data, restores the end\n"
    "mark and the table flag. Prints one line for each thing it changed and\n"
    "changes nothing else; a sound catalog is left byte for byte as it was and\n"
    "nothing is printed. Afterwards 'orvanel check' finds no error that repair\n"
    "can mend. A table that another program is writing is not touched.\n"
    "\n"
    "Options:\n"
    "  --server ID  the catalog of server ID, when DIR holds several (then\n"
    "               required); the other catalogs are not touched\n"
    "\n"
    "Exit status: 0 repaired, or nothing to repair; 1 a table is in use by\n"
    "another program (nothing is repaired then), or cannot be repaired (the\n"
    "message says which), or no catalog in DIR; 2 bad usage.\n",
    RunRepair,
};

}  // namespace orvanel_cli
