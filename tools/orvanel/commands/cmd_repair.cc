// orvanel repair: what a killed writer left, mended by the table store as
// the tables' writer, and nothing else changed.

#include <cstdio>
#include <string>
#include <vector>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "base/printable.h"
#include "commands/command.h"
#include "io/code_page.h"
#include "orvanel/maintenance.h"
#include "store/catalog_check.h"
#include "store/catalog_servers.h"
#include "store/replacement.h"

namespace orvanel_cli {

namespace {

namespace code = orvanel_maintenance::system_code;

// What the store's repair of one table did.
struct RepairOutcome {
  unsigned long error = 0;  // 0, or the code that stopped it (the table unchanged)
  bool not_our_kind = false;
  std::string file;                  // when error: the file concerned
  std::string reason;                // for 13: what repair does not mend
  std::vector<std::string> repairs;  // one line for each thing mended
};

// Repairs table `which` of the catalog as `name` (a path without
// extension), with the layout's tag.
RepairOutcome Repair(const std::string& name, size_t which) {
  RepairOutcome outcome;
  orvanel_maintenance::RepairTable(
      name.c_str(), which,
      [](void* context, const orvanel_maintenance::RepairResult* result) {
        RepairOutcome& out = *static_cast<RepairOutcome*>(context);
        out.error = result->error;
        out.not_our_kind = result->not_our_kind != 0;
        out.file = result->file;
        out.reason = result->reason;
        out.repairs.assign(result->repairs, result->repairs + result->repair_count);
      },
      &outcome);
  return outcome;
}

// Why a table was not repaired, in words, naming the file concerned.
std::string Refusal(const RepairOutcome& outcome) {
  const std::string file = fs::path(outcome.file).filename().string();
  switch (outcome.error) {
    case code::kSharingViolation:
    case code::kLockViolation:
      return "is being written by another program; not repaired (try again when it is done)";
    case code::kInvalidData:
      return "is damaged beyond what repair mends (" + file + ": " + outcome.reason +
             "); not repaired";
    case code::kAccessDenied:
      if (outcome.not_our_kind) {
        return "is of a kind the table store does not write (" + file + "); not repaired";
      }
      return "cannot be written (" + file + ": permission denied); not repaired";
    case code::kFileNotFound:
    case code::kPathNotFound:
    case code::kNotPlainFile:
      return file + " " + OpenFailureInWords(outcome.error) + "; not repaired";
    default:
      return "cannot be written (" + file + ": " + WriteFailureInWords(outcome.error) +
             "); not repaired";
  }
}

// The errors a check finds once every table was repaired: damage repair
// does not mend (a field that holds no number, an address that fails its
// check, a table not of the catalog's layout), one line each.
std::string DamageLeft(const fs::path& dir, uint16_t server) {
  std::string left;
  for (const CheckFinding& f : CheckCatalog(dir, server).findings) {
    if (f.severity != CheckFinding::kError) continue;
    left += "orvanel repair: damage remains that repair does not mend: " +
            RenderFinding(f).substr(std::string("error: ").size()) + "\n";
  }
  return left;
}

// What an interrupted replacement left is settled first (store/replacement.h),
// unless a table it names is held: the replacement may still be running.
std::string SettleInterruptedReplacement(const fs::path& dir) {
  const Leftovers found = FindLeftovers(dir);
  if (found.names.empty()) return "";
  for (const std::string& name : found.names) {
    const std::string target = TargetOf(name);
    if (target.size() < 4) continue;
    const std::string base = PathText(dir / target.substr(0, target.size() - 4));
    if (TableHeld(base)) {
      Failed(PathText(dir) + ": " + target +
             " is being written by another program; nothing repaired (try again when it is done)");
    }
  }
  std::string said;
  // The lines name what was found in the directory, shown as check shows
  // it (SettleLeftovers makes them printable).
  for (const std::string& line : SettleLeftovers(dir, "repair", true)) said += line + "\n";
  return said;
}

int RunRepair(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"server", true}}, 1, 1);
  const fs::path dir = DirToRead(args.positional()[0]);
  std::string said = SettleInterruptedReplacement(dir);
  // What a killed command left in a directory that holds no catalog yet
  // is all there is to repair there.
  if (!said.empty() && !args.Has("server") && CatalogServers(dir).empty()) {
    Print(said);
    return kExitOk;
  }
  const uint16_t server =
      ChooseCatalogServer(dir, args.Has("server") ? &args.Required("server") : nullptr);
  // A table another program is writing is its writer's to finish: when one
  // is, nothing is touched.
  std::string busy;
  for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
    const std::string name = PathText(dir / CatalogTableName(t, server));
    if (TableHeld(name)) {
      busy += (busy.empty() ? "" : ", ") + CatalogTableName(t, server);
    }
  }
  if (!busy.empty()) {
    Failed(PathText(dir) + ": " + busy +
           " is being written by another program; nothing repaired (try again when it is done)");
  }
  std::string refused;
  for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
    const std::string table = CatalogTableName(t, server);
    const RepairOutcome outcome = Repair(PathText(dir / table), t);
    // Words from the files (a damaged tag's name) are shown as check shows them.
    for (const std::string& repair : outcome.repairs) {
      said += table + ": " + PrintableText(Cp1252ToUtf8(repair)) + "\n";
    }
    if (outcome.error != 0) refused += "orvanel repair: " + table + " " + Refusal(outcome) + "\n";
  }
  Print(said);
  if (refused.empty()) refused = DamageLeft(dir, server);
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
    "killed writer can leave: drops an unfinished commit, counts in whole rows\n"
    "past the header's count, rebuilds an index that is missing, damaged,\n"
    "disagrees with its data or holds another tag, with the tag the catalog\n"
    "gives it, restores the end mark and the table flag. Prints one line for\n"
    "each thing it changed, naming check's finding in check's words, and\n"
    "changes nothing else; a sound catalog is left byte for byte as it was and\n"
    "nothing is printed. Afterwards 'orvanel check' finds no error that repair\n"
    "can mend. A table that another program is writing is not touched.\n"
    "What an interrupted unpack, package program or create --force left\n"
    "(names beginning .orvanel-) is settled first, from that run's own mark:\n"
    "forward, every new file to its name, once the replacement had begun\n"
    "renaming; back, every old file to its name, when a failure was being\n"
    "undone; else the scratch files are removed. A new file is moved only\n"
    "when it is the mark's owner's regular file of the size and CRC-32 the\n"
    "mark gives, and a mark only counts when its owner owns the tables;\n"
    "anything else, or the marks of several runs, settles nothing: each is\n"
    "reported and the command fails with nothing changed. So also in a\n"
    "directory that holds no catalog yet.\n"
    "\n"
    "Options:\n"
    "  --server ID  the catalog of server ID, when DIR holds several (then\n"
    "               required); the other catalogs are not touched\n"
    "\n"
    "Exit status: 0 repaired, or nothing to repair; 1 a table is in use by\n"
    "another program (nothing is repaired then), a file cannot be written (the\n"
    "message names the file and the system's reason: no space left, a read-only\n"
    "file system, permission denied), a data file has damage repair does not\n"
    "mend (a header that is not sound, rows lost: the table is left as it was),\n"
    "damage remains after the repair that it does not mend (a field that holds\n"
    "no number, an address that fails its check: each named as check names\n"
    "it), or no catalog in DIR; 2 bad usage. Index damage never fails.\n",
    RunRepair,
};

}  // namespace orvanel_cli
