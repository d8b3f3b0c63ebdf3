// orvanel check: whether a catalog is sound, read without changing a byte.

#include <algorithm>
#include <cctype>
#include <system_error>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "commands/command.h"
#include "io/code_page.h"
#include "store/catalog_check.h"
#include "store/catalog_servers.h"
#include "store/lookup_file_check.h"
#include "store/replacement.h"

namespace orvanel_cli {

namespace {

// File names match without regard to case, as the library matches them.
bool HasFile(const fs::path& dir, const std::string& name) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string found = entry.path().filename().string();
    if (found.size() == name.size() &&
        std::equal(found.begin(), found.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return true;
    }
  }
  return false;
}

// A catalog on a sending side (its root has Catalog/ or bin/) is packaged
// with its svclut.txt, and packaging without one fails late and obscurely.
void WarnOfMissingLookupFile(const fs::path& dir, CatalogCheck* check) {
  if (HasFile(dir, "svclut.txt")) return;
  const fs::path root = dir.parent_path();
  std::error_code error;
  std::string beside;
  for (const char* sibling : {"Catalog", "bin"}) {
    if (!fs::is_directory(root / sibling, error)) continue;
    beside += (beside.empty() ? "" : "/ and ") + std::string(sibling);
  }
  if (beside.empty()) return;
  CheckFinding finding;
  finding.severity = CheckFinding::kWarning;
  finding.table = "svclut.txt";
  finding.problem = "svclut.txt: No such file or directory; the catalog root " + PathText(root) +
                    " has " + beside + "/ beside it (a sending side), and packaging needs it";
  check->findings.push_back(finding);
}

// A directory that holds no catalog yet may still hold what a killed
// command left there (a staging directory, a staged svclut.txt or
// program): named as it is beside a catalog. Without any, there is
// nothing to check, which is a Failure.
CatalogCheck LeftoversWithoutCatalog(const fs::path& dir) {
  const Leftovers left = FindLeftovers(dir);
  CatalogCheck check;
  for (const std::string& name : left.names) {
    if (name.rfind(".orvanel-accepted-", 0) == 0) continue;  // the receiver's, no leftover
    CheckFinding finding;
    finding.severity = CheckFinding::kError;
    finding.table = name;
    finding.problem = std::string("left by an interrupted command in a directory that holds no ") +
                      "catalog; 'orvanel repair' " +
                      (left.committing || left.rolling_back ? "settles" : "removes") + " it";
    check.findings.push_back(finding);
  }
  if (check.findings.empty()) ChooseCatalogServer(dir, nullptr);
  return check;
}

int RunCheck(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"json", false}, {"strict", false}, {"server", true}}, 1, 1);
  const bool json = args.Has("json");
  CatalogCheck check;
  try {
    const fs::path dir = DirToRead(args.positional()[0]);
    if (!args.Has("server") && CatalogServers(dir).empty()) {
      check = LeftoversWithoutCatalog(dir);
    } else {
      check = CheckCatalog(
          dir, ChooseCatalogServer(dir, args.Has("server") ? &args.Required("server") : nullptr));
      WarnOfMissingLookupFile(dir, &check);
    }
  } catch (const Failure& failure) {
    // A reader of --json always gets a document: the trouble is its one
    // error, and the message and status are as without --json.
    if (!json) throw;
    CheckFinding trouble;
    trouble.severity = CheckFinding::kError;
    trouble.problem = failure.what();
    check.findings = {trouble};
    Print(RenderFindingsJson(check));
    throw;
  }
  // What a finding quotes of a table or of svclut.txt is in their code
  // page; the rest of its words are ASCII, which 1252 leaves as it is.
  for (CheckFinding& finding : check.findings) {
    finding.problem = Cp1252ToUtf8(finding.problem);
    finding.value = Cp1252ToUtf8(finding.value);
  }
  Print(json ? RenderFindingsJson(check) : RenderFindings(check));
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
    "check, an identifier used twice in a table, a reference to a record that\n"
    "is missing, a svclut.txt that is not the catalog's own) and warnings\n"
    "(bytes past a table's count, which 'orvanel repair' removes; a table\n"
    "being written right now; a cycle in the category tree, a service placed\n"
    "at the top, which the library stores as a plain category; a svclut.txt\n"
    "that ends before the last service entry's line). A sound catalog prints\n"
    "nothing. What an interrupted command left (names beginning .orvanel-)\n"
    "is an error, also in a directory that holds no catalog yet.\n"
    "\n"
    "Options:\n"
    "  --json       print the findings as a JSON array of objects with\n"
    "               \"severity\" (\"error\" or \"warning\"), \"table\", \"record\",\n"
    "               \"field\", \"problem\" and \"value\" (null where none)\n"
    "  --strict     count warnings as errors\n"
    "  --server ID  the catalog of server ID, when DIR holds several (then\n"
    "               required)\n"
    "\n"
    "Exit status: 0 no errors (warnings may be printed); 1 errors found (or\n"
    "warnings, with --strict), or no catalog in DIR (or none of server ID);\n"
    "2 bad usage, DIR missing or not a directory, or DIR holds several\n"
    "catalogs and --server is missing.\n",
    RunCheck,
};

}  // namespace orvanel_cli
