// orvanel package: a catalog packaged into its self-extracting program.

#include <cstdio>

#include "args.h"
#include "catalog_check.h"
#include "catalog_model.h"
#include "catalog_package.h"
#include "command.h"
#include "failure.h"
#include "package_system.h"
#include "paths.h"
#include "printable.h"
#include "signing/signed_package.h"

namespace orvanel_cli {

namespace {

// A catalog with errors is not sent: the errors are the refusal. Warnings
// are said and do not stop it.
void CheckBeforePackaging(const fs::path& db, uint16_t server) {
  CatalogCheck check = CheckCatalog(db, server);
  // Errors are gathered instead of failing at the first, so that one refusal lists them all.
  // Warnings go out at once and therefore appear before the refusal.
  std::string errors;
  for (const CheckFinding& finding : check.findings) {
    if (finding.severity == CheckFinding::kError) {
      // The leading line break puts each error on its own indented line after the refusal's colon.
      // It also means the string is empty exactly when there was no error, which the test below
      // relies on.
      errors += "\n  " + RenderFinding(finding);
    } else {
      std::fprintf(stderr, "orvanel package: %s\n", RenderFinding(finding).c_str());
    }
  }
  if (!errors.empty()) {
    // Failed throws, so RunPackage gets past this check only when there are no errors.
    Failed(PathText(db) + ": the catalog has errors and is not packaged ('orvanel check' tells " +
           "the same; --no-check packages it anyway):" + errors);
  }
}

int RunPackage(const std::vector<std::string>& words) {
  Args args = Args::Parse(
      words,
      {{"server", true}, {"db", true}, {"catalog", true}, {"work", true}, {"no-check", false},
       {"sign", true}, {"for", true}},
      0, 0);
  // The upper bound is what lets the casts to uint16_t further down keep the value: without it
  // 65537 would be cast to 1 and another server's catalog would be packaged.
  uint32_t server = ParseNumber(args.Required("server"), kMaxIdentifier, "--server");
  // The catalog path may not exist yet, as packaging makes it, so it is only made absolute. The
  // database path is read from and goes through DirToRead.
  fs::path catalog = AbsoluteDir(args.Required("catalog"));
  fs::path db = DirToRead(args.Required("db"));
  // Packaging empties its working directory: one given must hold nothing,
  // and without one a fresh one is made and removed.
  fs::path work;
  // Declared out here, not in the else branch, because there it would remove the directory at the
  // closing brace, before packaging used it. It stays empty when --work is given.
  RemoveOnExit remove_work{fs::path()};
  if (args.Has("work")) {
    work = AbsoluteDir(args.Required("work"));
    RequireEmptyWorkingDir(work);
  } else {
    work = MakeUniqueDir(fs::temp_directory_path(), "orvanel-package-");
    // From here on the fresh directory is removed on a normal return and also when a later step
    // throws, such as the check refusing the catalog.
    remove_work.Reset(work);
  }
  // Runs before the tools are laid out, so a catalog refused for its errors leaves the root's bin
  // directory as it was.
  if (!args.Has("no-check")) CheckBeforePackaging(db, static_cast<uint16_t>(server));
  // The catalog root is taken from the database path: for /data/root/db it is /data/root, and the
  // tools go to /data/root/bin. This must come before packaging, which uses the tools found there.
  if (args.Has("for")) LayOutToolsFor(ParseTargetSystem(args.Required("for")), db.parent_path());
  // Both branches take the same four values and give back a Package; signing only adds the key.
  Package package =
      args.Has("sign")
          ? PackageSigned(static_cast<uint16_t>(server), db, catalog, work, args.Required("sign"))
          : PackageCatalog(static_cast<uint16_t>(server), db, catalog, work);
  // An empty tools_from means there is nothing to tell. The notice goes to stderr, like the
  // warnings above.
  if (!package.tools_from.empty()) {
    std::fprintf(stderr, "orvanel package: made %s with pkzip.exe and zip2exe.exe from %s\n",
                 PrintableText(PathText(db.parent_path() / "bin")).c_str(),
                 PrintableText(PathText(package.tools_from)).c_str());
  }
  return kExitOk;
}

}  // namespace

const Command kPackageCommand = {
    "package",
    "[--no-check] [--sign KEY] [--for SYSTEM] --server ID --db DIR --catalog DIR [--work DIR]",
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
    "stop it.\n"
    "\n"
    "Options:\n"
    "  --server ID    the server identifier, decimal or 0x-hexadecimal\n"
    "  --db DIR       the database path: the tables and svclut.txt\n"
    "  --catalog DIR  the catalog path, which receives the second copy\n"
    "                 (made when missing)\n"
    "  --work DIR     the scratch directory, made and then removed; one that\n"
    "                 exists must be empty (packaging empties it), else it is\n"
    "                 refused and left alone. Without --work, a fresh one in\n"
    "                 the system's temporary directory\n"
    "  --no-check     package without running the checks first\n"
    "  --sign KEY     also sign the program with the secret key KEY ('orvanel\n"
    "                 keygen'): CTLG<sid>.exe.minisig goes beside each copy,\n"
    "                 before the program itself\n"
    "  --for SYSTEM   make the program for receivers that run SYSTEM, windows\n"
    "                 or linux: the root's bin/zip2exe.exe becomes the one\n"
    "                 installed for it when it makes another system's programs\n"
    "                 (it says so). Without --for, bin/ is used as it is, and a\n"
    "                 new bin/ makes programs for the system orvanel runs on.\n"
    "                 A Linux orvanel makes both; a Windows one Windows only\n"
    "\n"
    "Exit status: 0 packaged; 1 the catalog has errors, --work is not empty,\n"
    "or packaging failed (the message says which step); 2 bad usage, or the\n"
    "database path missing or not a directory.\n",
    RunPackage,
};

}  // namespace orvanel_cli
