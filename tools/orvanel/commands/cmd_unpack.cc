// orvanel unpack: a received package extracted without running it, with the
// package program's own checks and writing.

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/args.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/command.h"
#include "fsbase/message.h"
#include "sfx/extract.h"
#include "signing/freshness.h"
#include "signing/package_signature.h"
#include "zip/byte_source.h"

namespace orvanel_cli {

namespace {

// What is known before anything is written: the package's signature, if
// one was checked, and what the package is about to replace.
struct Gate {
  fs::path target;
  std::string package;
  const Verified* verified = nullptr;  // null for an unsigned package
  bool allow_older = false;
  std::string sid;       // the package's server identifier text, once known
  std::string replaced;  // "the catalog of server 0x0012 (tables of 2027-01-04)", or ""
};

// The date in the header of the data file `path` (a category table), or "".
std::string TableDate(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char header[4] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return "";
  if (header[2] < 1 || header[2] > 12 || header[3] < 1 || header[3] > 31) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + header[1], header[2], header[3]);
  return text;
}

// The category table of server `sid` already in `dir`, in any letter case,
// as a receiver's OpenCatalog would find it; "" when there is none.
std::string Replaced(const fs::path& dir, const std::string& sid) {
  const std::string wanted = "cat_" + sid + ".dbf";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (name != wanted || entry.symlink_status(error).type() != fs::file_type::regular) continue;
    const std::string date = TableDate(entry.path());
    return "the catalog of server 0x" + sid + " (tables of " +
           (date.empty() ? "an unknown date" : date) + ")";
  }
  return "";
}

// Called by the extractor once the package is sound: Failures become its
// refusal, since they may not cross its code.
bool Approve(void* context, const char* sid, orvanel::fsbase::Message* error) {
  Gate& gate = *static_cast<Gate*>(context);
  gate.sid = sid;
  try {
    if (gate.verified != nullptr) {
      CheckFresh(gate.target, sid, gate.package, *gate.verified, gate.allow_older);
    }
    gate.replaced = Replaced(gate.target, sid);
    return true;
  } catch (const std::exception& failure) {
    error->Set() << failure.what();
    return false;
  }
}

int RunUnpack(const std::vector<std::string>& words) {
  Args args =
      Args::Parse(words, {{"key", true, true}, {"sig", true}, {"allow-older", false}}, 1, 2);
  if (args.Has("sig") && !args.Has("key")) UsageError("--sig needs --key");
  if (args.Has("allow-older") && !args.Has("key")) UsageError("--allow-older needs --key");
  const std::string& package = args.positional()[0];
  RequireFileToRead(package);
  fs::path target = AbsoluteDir(args.positional().size() > 1 ? args.positional()[1] : ".");
  std::error_code exists;
  if (fs::exists(target, exists) && !fs::is_directory(target, exists)) {
    BadInput(PathText(target) + ": not a directory");
  }
  orvanel::fsbase::Message error;
  orvanel::zip::ByteSource source;
  Gate gate;
  gate.target = target;
  gate.package = fs::path(package).filename().string();
  gate.allow_older = args.Has("allow-older");
  Verified verified;
  std::string said;
  if (args.Has("key")) {
    // A signed package is extracted from a private copy of the very bytes
    // that were verified, read once.
    std::vector<fs::path> keys;
    for (const std::string& key : args.All("key")) keys.push_back(key);
    std::FILE* copy = nullptr;
    verified = VerifyReceivedFile(
        keys, package, args.Has("sig") ? fs::path(args.Required("sig")) : fs::path(), &copy);
    if (!source.Adopt(copy, package.c_str(), &error)) Failed(error.c_str());
    gate.verified = &verified;
    said = DescribeVerified(verified);
  } else if (!source.OpenFile(package.c_str(), &error)) {
    Failed(error.c_str());
  }
  const orvanel::sfx::BeforeWriting before{&Approve, &gate};
  // Ended from outside, the extraction sees it at its next step and
  // undoes what it did; then the command ends by the signal.
  InterruptsHeld held;
  if (!orvanel::sfx::ExtractArchive(&source, PathText(target).c_str(), &error, &before)) {
    // A refusal of the gate's is already a whole message.
    const char* text = error.c_str();
    Failed(std::strncmp(text, gate.package.c_str(), gate.package.size()) == 0
               ? std::string(text)
               : package + ": " + text);
  }
  if (gate.verified != nullptr) RecordAccepted(target, gate.sid, verified);
  if (!gate.replaced.empty())
    said += "Replaced " + gate.replaced + " in " + PathText(target) + ".\n";
  Print(said);
  return kExitOk;
}

}  // namespace

const Command kUnpackCommand = {
    "unpack",
    "[--key PUB]... [--sig FILE] [--allow-older] PACKAGE [DIR]",
    "Extract a received package program without running it.",
    "Extracts the files of PACKAGE, a CTLG<sid>.exe made on Linux or on\n"
    "Windows, into DIR (made when missing) or the current directory, as the\n"
    "package program itself would, but without running a program that came\n"
    "over the broadcast. It takes only a catalog: the eight table files of one\n"
    "server, each once, in any letter case, each no larger than its format\n"
    "allows, and nothing else. The whole package is checked first (every name,\n"
    "size and CRC; no other name, none twice, no link), and a package with any\n"
    "fault is refused with nothing written. No link below DIR is followed. A\n"
    "table of DIR that another program holds is not replaced: the package is\n"
    "refused. Each file is written new beside its target and renamed into\n"
    "place, whole or not at all, so a program reading the old tables keeps\n"
    "reading whole files. Over a catalog of the same server it says what it\n"
    "replaced (the server, the old tables' date). Ended by an interrupt, a\n"
    "request to terminate or a closed terminal, it undoes what it extracted\n"
    "and ends by that signal.\n"
    "\n"
    "With --key the package's signature (PACKAGE.minisig, or --sig FILE) is\n"
    "verified first, as 'orvanel verify' does, and a package it refuses is\n"
    "refused with nothing written and DIR not made. The trusted comment of the\n"
    "signature taken is kept in DIR/.orvanel-accepted-<sid>; a later package of\n"
    "the same server signed earlier than the one installed is refused, naming\n"
    "both times, unless --allow-older.\n"
    "\n"
    "Options:\n"
    "  --key PUB      the operator's public key: take only a package it signed;\n"
    "                 given more than once, the signature's key id chooses\n"
    "  --sig FILE     the signature, when not PACKAGE.minisig\n"
    "  --allow-older  take a package signed before the catalog installed\n"
    "\n"
    "Exit status: 0 extracted; 1 refused (a damaged or hostile package, an\n"
    "older or expired one, a table in use, a file that cannot be written); 2\n"
    "bad usage.\n",
    RunUnpack,
};

}  // namespace orvanel_cli
