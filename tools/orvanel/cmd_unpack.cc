// orvanel unpack: a received package extracted without running it, with the
// package program's own checks and writing.

#include "args.h"
#include "command.h"
#include "failure.h"
#include "host.h"
#include "paths.h"
#include "signing/package_signature.h"
#include "sfx/extract.h"
#include "zipfmt/byte_source.h"
#include "zipfmt/message.h"

namespace orvanel_cli {

namespace {

// The package's bytes once its signature holds; `said` gets what to tell.
std::vector<uint8_t> ReadVerifiedPackage(const Args& args, const std::string& package,
                                         std::string* said) {
  // One read serves both the check and the caller. Reading the file again after the check could
  // give other bytes than the ones that were signed.
  std::vector<uint8_t> bytes = ReadWholeFile(package);
  // An empty path means no --sig was given, the case in which the help promises PACKAGE.minisig.
  fs::path signature = args.Has("sig") ? fs::path(args.Required("sig")) : fs::path();
  *said = DescribeVerified(VerifyPackageFile(args.Required("key"), package, bytes, signature));
  return bytes;
}

int RunUnpack(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"key", true}, {"sig", true}}, 1, 2);
  if (args.Has("sig") && !args.Has("key")) UsageError("--sig needs --key");
  const std::string& package = args.positional()[0];
  RequireFileToRead(package);
  fs::path target = AbsoluteDir(args.positional().size() > 1 ? args.positional()[1] : ".");
  std::error_code exists;
  if (fs::exists(target, exists) && !fs::is_directory(target, exists)) {
    BadInput(PathText(target) + ": not a directory");
  }
  orvanel::zip::Message error;
  // A signed package is extracted from the very bytes that were verified.
  std::vector<uint8_t> verified;
  std::string said;
  if (args.Has("key")) verified = ReadVerifiedPackage(args, package, &said);
  orvanel::zip::ByteSource source(verified.data(), verified.size());
  if (!args.Has("key") && !source.OpenFile(package.c_str(), &error)) Failed(error.c_str());
  // Ended from outside, the extraction sees it at its next step and
  // undoes what it did; then the command ends by the signal.
  InterruptsHeld held;
  if (!orvanel::sfx::ExtractArchive(&source, PathText(target).c_str(), &error)) {
    Failed(package + ": " + error.c_str());
  }
  Print(said);
  return kExitOk;
}

}  // namespace

const Command kUnpackCommand = {
    "unpack",
    "[--key PUB [--sig FILE]] PACKAGE [DIR]",
    "Extract a received package program without running it.",
    "Extracts the files of PACKAGE, a CTLG<sid>.exe made on Linux or on\n"
    "Windows, into DIR (made when missing) or the current directory, as the\n"
    "package program itself would, but without running a program that came\n"
    "over the broadcast. It takes only a catalog: the eight table files of one\n"
    "server, each once, in any letter case, each no larger than its format\n"
    "allows, and nothing else. The whole package is checked first (every name,\n"
    "size and CRC; no other name, none twice, no link), and a package with any\n"
    "fault is refused with nothing written. No link below\n"
    "DIR is followed. A table of DIR that another program holds is not\n"
    "replaced: the package is refused. Each file is written new beside its\n"
    "target and renamed into place, whole or not at all, so a program reading\n"
    "the old tables keeps reading whole files.\n"
    "\n"
    "With --key the package's signature (PACKAGE.minisig, or --sig FILE) is\n"
    "verified first, as 'orvanel verify' does, and a package it refuses is\n"
    "refused with nothing written and DIR not made.\n"
    "\n"
    "Options:\n"
    "  --key PUB   the operator's public key: take only a package it signed\n"
    "  --sig FILE  the signature, when not PACKAGE.minisig\n"
    "\n"
    "Exit status: 0 extracted; 1 refused (a damaged or hostile package, a table\n"
    "in use, a file that cannot be written); 2 bad usage.\n",
    RunUnpack,
};

}  // namespace orvanel_cli
