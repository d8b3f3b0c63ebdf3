// orvanel package: a catalog packaged into its self-extracting program.

#include <cstdio>

#include "base/args.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/printable.h"
#include "commands/command.h"
#include "fsbase/catalog_files.h"
#include "io/code_page.h"
#include "model/catalog_model.h"
#include "store/catalog_check.h"
#include "store/catalog_package.h"
#include "store/catalog_servers.h"
#include "store/lookup_file_check.h"
#include "store/package_system.h"
#include "store/signed_package.h"

namespace orvanel_cli {

namespace {

// A catalog with errors is not sent: the errors are the refusal. Warnings
// are said and do not stop it, unless `strict`. What a finding quotes of a
// table or of svclut.txt is in their code page, shown as check shows it.
void CheckBeforePackaging(const fs::path& db, uint16_t server, bool strict) {
  // Sorts the findings into those that refuse the catalog and those that are only said; returning
  // normally is what lets RunPackage go on.
  CatalogCheck check = CheckCatalog(db, server);
  std::vector<std::string> refused;
  for (CheckFinding& finding : check.findings) {
    // Converted in place, before the branch below, so that a finding reads the same whether it is
    // listed in the refusal or printed as a warning.
    finding.problem = Cp1252ToUtf8(finding.problem);
    finding.value = Cp1252ToUtf8(finding.value);
    // With one error and two warnings, a plain run collects the error and prints the two warnings;
    // with --strict all three are collected and this loop prints nothing.
    if (finding.severity == CheckFinding::kError || strict) {
      refused.push_back(RenderFinding(finding));
    } else {
      WriteText(stderr, "orvanel package: " + RenderFinding(finding) + "\n");
    }
  }
  // Tested only after the loop, so that the refusal lists all the findings that caused it and not
  // just the first.
  if (!refused.empty()) {
    FailedWithList(PathText(db) + ": the catalog has " +
                       (strict ? "errors or warnings (--strict)" : std::string("errors")) +
                       " and is not packaged ('orvanel check" + (strict ? " --strict" : "") +
                       "' tells the same; --no-check packages it anyway):",
                   refused);
  }
}

// "90s", "45m", "12h", "30d": a whole number and a unit, in seconds; at
// most ten years.
long long ParseDuration(const std::string& text) {
  // Built up front because the length, the digits and the unit are each refused with this same
  // text.
  const std::string bad =
      "--expires takes a number and a unit (90s, 45m, 12h, 30d), not \"" + text + "\"";
  // Two characters are the least that can hold a digit and a unit. Eight leave at most seven
  // digits, so neither std::stoll nor the product below can overflow: 9999999d would be
  // 863,999,913,600 seconds, which fits a long long.
  if (text.size() < 2 || text.size() > 8) UsageError(bad);
  const std::string digits = text.substr(0, text.size() - 1);
  // std::stoll alone would take a leading space or sign and stop quietly at a stray character;
  // this test refuses "-5m" and "1.5h" before it is reached.
  if (digits.find_first_not_of("0123456789") != std::string::npos) UsageError(bad);
  long long unit = 0;
  // The units are matched in lower case only, so "30D" is refused like an unknown unit.
  switch (text.back()) {
    case 's':
      unit = 1;
      break;
    case 'm':
      unit = 60;
      break;
    case 'h':
      unit = 3600;
      break;
    case 'd':
      unit = 86400;
      break;
    default:
      UsageError(bad);
  }
  // "90s" gives 90, "12h" gives 12 * 3600 = 43200, and "30d" gives 30 * 86400 = 2592000.
  const long long seconds = std::stoll(digits) * unit;
  // The range is tested in seconds, so it is the same for each unit: 3660d and 87840h are both
  // 316224000 and pass, 3661d does not. "0d" is well formed and is refused here, which keeps 0
  // free to mean that no age was given.
  if (seconds < 1 || seconds > 3660LL * 86400)
    UsageError("--expires is from 1s to 3660d, not " + text);
  return seconds;
}

// svclut.txt goes on air with the tables: another catalog's lines never
// do, whatever the checks were told.
void RequireOwnLookupLines(const fs::path& db, uint16_t server) {
  uint32_t line = 0;
  uint16_t other = 0;
  // line and other are read only past this point, when the search has reported a foreign line;
  // otherwise there is nothing to refuse.
  if (!FindOtherServersLine(db, server, &line, &other)) return;
  Failed(PathText(db / "svclut.txt") + ": line " + std::to_string(line) +
         " belongs to the catalog of server " + ServerText(other) + ", not to that of server " +
         ServerText(server) + "; not packaged ('orvanel create --force --beside' of server " +
         ServerText(server) + "'s catalog writes its own svclut.txt)");
}

// A table file larger than a receiver takes would make a package every
// receiver refuses: it is not packaged, checks or no checks.
void CheckSizesBeforePackaging(const fs::path& db, uint16_t server) {
  // A 16-bit number takes at most four hexadecimal digits, so the text and its end fit in five
  // bytes. Server 18 becomes "0012", padded with zeros because the file names below are built from
  // it.
  char sid[8];
  std::snprintf(sid, sizeof sid, "%04x", server);
  // The limits come from the shared list of catalog files, with the prefix, extension and largest
  // size of each, so a changed limit there takes effect here without an edit.
  for (size_t i = 0; i < orvanel::fsbase::kCatalogFileCount; ++i) {
    const orvanel::fsbase::CatalogFile& file = orvanel::fsbase::CatalogFileAt(i);
    const fs::path path = db / (std::string(file.prefix) + sid + file.extension);
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // The error is looked at first because file_size returns the largest uintmax_t when it fails,
    // which would make a missing file look oversized. Such a file is passed over here, as this
    // step judges size alone. A file of exactly max_size passes.
    if (!error && size > file.max_size) {
      Failed(PathText(path) + ": " + std::to_string(size) + " bytes, more than " + file.what +
             " can hold (" + std::to_string(file.max_size) +
             "); receivers would refuse the package, so it is not made");
    }
  }
}

// Reads the options, settles the directories and the server, runs the refusals, and only then lays
// out tools and packages. A new refusal belongs before the tools are laid out, so that a refused
// catalog does not change the root's bin/.
int RunPackage(const std::vector<std::string>& words) {
  Args args = Args::Parse(words,
                          {{"server", true},
                           {"db", true},
                           {"catalog", true},
                           {"work", true},
                           {"no-check", false},
                           {"sign", true},
                           {"strict", false},
                           {"expires", true},
                           {"for", true}},
                          0, 0);
  if (args.Has("expires") && !args.Has("sign")) UsageError("--expires needs --sign");
  // 0 stands for no expiry; ParseDuration does not return less than 1, so a given age cannot be
  // mistaken for it.
  const long long expires = args.Has("expires") ? ParseDuration(args.Required("expires")) : 0;
  const std::string& server_text = args.Required("server");
  // The result is dropped: the call is here to refuse a malformed or too large number under the
  // option's own name, before any directory is looked at. The value used from here on comes from
  // ChooseCatalogServer.
  ParseNumber(server_text, kMaxIdentifier, "--server");
  fs::path catalog = DirToWrite(args.Required("catalog"));
  fs::path db = DirToRead(args.Required("db"));
  // The server is passed even when the database path holds a single catalog, so packaging does not
  // pick one by itself as dump can.
  const uint16_t server = ChooseCatalogServer(db, &server_text);
  // Packaging empties its working directory: one given must hold nothing,
  // and without one a fresh one is made and removed. Each run holds a lock
  // on its own, so that the directories of runs that were killed are told
  // from those of runs still at work, and removed.
  fs::path work;
  // Declared out here so that it lasts until the function ends and not just until the branch does.
  // It starts with an empty path and is handed a directory only when a scratch one is made below;
  // a --work directory is not given to it.
  RemoveOnExit remove_work{fs::path()};
  if (args.Has("work")) {
    work = DirToWrite(args.Required("work"));
    // Has to come before packaging, which empties the directory and would take a user's files with
    // it.
    RequireEmptyWorkingDir(work);
  } else {
    const fs::path temp = fs::temp_directory_path();
    // The same prefix goes to both calls: it is how a later run finds the directories that this
    // one would leave behind if it were killed.
    RemoveDeadScratchDirs(temp, kPackageScratchPrefix);
    work = MakeLockedScratchDir(temp, kPackageScratchPrefix);
    remove_work.Reset(work);
  }
  // Placed after both branches, so an interrupt removes the working directory whichever way it was
  // chosen. Being declared after remove_work, it is destroyed before it.
  RemovedOnInterrupt work_made(work, Made::kTree);
  if (args.Has("no-check") && args.Has("strict")) {
    UsageError("--strict and --no-check contradict each other");
  }
  // Stands outside the --no-check test on purpose, since skipping the checks would not make
  // receivers accept an oversized table.
  CheckSizesBeforePackaging(db, server);
  if (!args.Has("no-check")) CheckBeforePackaging(db, server, args.Has("strict"));
  // Also outside the --no-check test. It follows the checks, so a catalog with errors gets their
  // full list before this single refusal.
  RequireOwnLookupLines(db, server);
  // The tools live in bin/ under the parent of the database path, the same root the message below
  // names. They have to be in place before packaging runs them.
  if (args.Has("for")) LayOutToolsFor(ParseTargetSystem(args.Required("for")), db.parent_path());
  // Both ways take the same server, paths and working directory; signing adds the key and the
  // expiry, and both give back a Package that tells where tools were taken from.
  Package package = args.Has("sign")
                        ? PackageSigned(static_cast<uint16_t>(server), db, catalog, work,
                                        args.Required("sign"), expires)
                        : PackageCatalog(static_cast<uint16_t>(server), db, catalog, work);
  // tools_from is filled only when bin/ had to be made, so a run that found its tools there says
  // nothing. The paths go through PrintableText because they are shown on a terminal.
  if (!package.tools_from.empty()) {
    std::fprintf(stderr, "orvanel package: made %s with pkzip.exe and zip2exe.exe from %s\n",
                 PrintableText(PathText(db.parent_path() / "bin")).c_str(),
                 PrintableText(PathText(package.tools_from)).c_str());
  }
  return kExitOk;
}

}  // namespace

// The units and the range that ParseDuration enforces, and the refusals that --no-check does not
// lift, are described in this help too, so a change to either has to be made in both places.
const Command kPackageCommand = {
    "package",
    "[--no-check|--strict] [--sign KEY [--expires AGE]] [--for SYSTEM] --server ID --db DIR "
    "--catalog DIR [--work DIR]",
    "Package a catalog into its self-extracting program for broadcast.",
    "Takes the table files of server ID from the database path and has the\n"
    "catalog root's tools pack them into the program CTLG<sid>.exe (sid: ID as\n"
    "four hex digits). The catalog root is the database path's parent; its\n"
    "bin/ holds pkzip.exe and zip2exe.exe, and a root without bin/ gets one\n"
    "with the tools installed beside orvanel (it says so). The database path\n"
    "must hold svclut.txt. The program and svclut.txt are\n"
    "left in the root's Catalog directory, and a second copy of the program in\n"
    "the catalog path. The checks of 'orvanel check' run first: a catalog with\n"
    "errors is refused, its errors listed; warnings are printed and do not\n"
    "stop it, unless --strict. A svclut.txt holding another server's lines is\n"
    "refused even with --no-check: it would go on air with these tables.\n"
    "\n"
    "Options:\n"
    "  --server ID    the server identifier, decimal or 0x-hexadecimal\n"
    "  --db DIR       the database path: the tables and svclut.txt\n"
    "  --catalog DIR  the catalog path, which receives the second copy\n"
    "                 (made when missing)\n"
    "  --work DIR     the scratch directory, made and then removed; one that\n"
    "                 exists must be empty (packaging empties it), else it is\n"
    "                 refused and left alone. Without --work, a fresh one in\n"
    "                 the system's temporary directory, where those that\n"
    "                 runs ended by a kill left are removed\n"
    "  --no-check     package without running the checks first\n"
    "  --strict       refuse warnings too, as 'orvanel check --strict' does\n"
    "  --sign KEY     also sign the program with the secret key KEY ('orvanel\n"
    "                 keygen'): CTLG<sid>.exe.minisig goes beside each copy,\n"
    "                 before the program itself, and svclut.txt.minisig beside\n"
    "                 the root's svclut.txt\n"
    "  --expires AGE  with --sign: receivers refuse the package once it is AGE\n"
    "                 old (a number and a unit: 90s, 45m, 12h, 30d)\n"
    "  --for SYSTEM   make the program for receivers that run SYSTEM, windows\n"
    "                 or linux: the root's bin/zip2exe.exe becomes the one\n"
    "                 installed for it when it makes another system's programs\n"
    "                 (it says so). Without --for, bin/ is used as it is, and a\n"
    "                 new bin/ makes programs for the system orvanel runs on.\n"
    "                 A Linux orvanel makes both; a Windows one Windows only\n"
    "\n"
    "Ended by an interrupt, a request to terminate or a closed terminal, it\n"
    "removes what it made (scratch, staged files, directories it made) and\n"
    "ends by that signal.\n"
    "\n"
    "Exit status: 0 packaged; 1 no catalog of server ID in the database path,\n"
    "the catalog has errors (or warnings, with --strict), svclut.txt holds\n"
    "another server's lines, --work is not empty, or packaging failed (the\n"
    "message says which step); 2 bad usage, the database path missing or not\n"
    "a directory, or a part of --catalog's or --work's path not a directory.\n",
    RunPackage,
};

}  // namespace orvanel_cli
