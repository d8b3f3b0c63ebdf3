// orvanel check: whether a catalog is sound, read without changing a byte.

#include "args.h"
#include "catalog_check.h"
#include "catalog_servers.h"
#include "code_page.h"
#include "command.h"
#include "failure.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

// Turns the findings of a catalog check into text on standard output and an exit status. RunCheck
// takes one directory, settles which server's catalog in it is meant, and lets CheckCatalog
// collect the findings. It then converts their texts to UTF-8 in place and prints them in plain or
// JSON form. The status is worked out last and separately from the printing, so --strict changes
// the status but not what is printed.
int RunCheck(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"json", false}, {"strict", false}, {"server", true}}, 1, 1);
  const fs::path dir = AbsoluteDir(args.positional()[0]);
  // Without --server a null pointer goes in, which leaves the choice to ChooseCatalogServer.
  CatalogCheck check = CheckCatalog(
      dir, ChooseCatalogServer(dir, args.Has("server") ? &args.Required("server") : nullptr));
  // What a finding quotes of a table or of svclut.txt is in their code
  // page; the rest of its words are ASCII, which 1252 leaves as it is.
  for (CheckFinding& finding : check.findings) {
    // Each text must pass through here exactly once, before rendering. The 1252 byte E9 becomes C3
    // A9; a second pass would take those for two characters and write C3 83 C2 A9.
    finding.problem = Cp1252ToUtf8(finding.problem);
    finding.value = Cp1252ToUtf8(finding.value);
  }
  Print(args.Has("json") ? RenderFindingsJson(check) : RenderFindings(check));
  // A catalog with one warning and no error ends with kExitOk, and with kExitFailed under
  // --strict.
  return check.Failing(args.Has("strict")) == 0 ? kExitOk : kExitFailed;
}

}  // namespace

const Command kCheckCommand = {
    "check",
    "[--json] [--strict] [--server ID] DIR",
    "Check the catalog in DIR and report what is wrong with it.",
    "Reads the catalog in DIR as a reader (nothing is written, created or\n"
    "locked) and prints each finding with its table, record number and field:\n"
    "errors (a table missing, damaged or not of the catalog's layout, an index\n"
    "that disagrees with its data, a service whose encoded address fails its\n"
    "check) and warnings (bytes past a table's count, which 'orvanel repair'\n"
    "removes; a table being written right now; identifiers used twice, a\n"
    "parent that is no category, a cycle, a service entry whose service or a\n"
    "data path whose broadcaster is missing, a data path list naming no data\n"
    "path; a svclut.txt that does not match the service entries). A sound\n"
    "catalog prints nothing.\n"
    "\n"
    "Options:\n"
    "  --json     print the findings as a JSON array of objects with\n"
    "             \"severity\" (\"error\" or \"warning\"), \"table\", \"record\",\n"
    "             \"field\", \"problem\" and \"value\" (null where none)\n"
    "  --strict   count warnings as errors\n"
    "  --server ID  the catalog of server ID, when DIR holds several (then\n"
    "             required)\n"
    "\n"
    "Exit status: 0 no errors (warnings may be printed); 1 errors found (or\n"
    "warnings, with --strict), or no catalog in DIR; 2 bad usage.\n",
    RunCheck,
};

}  // namespace orvanel_cli
