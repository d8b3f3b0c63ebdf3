// orvanel verify: whether a received package is its operator's, unchanged.

#include <string>

#include "base/args.h"
#include "base/failure.h"
#include "base/paths.h"
#include "commands/command.h"
#include "signing/package_signature.h"

namespace orvanel_cli {

namespace {

// Checks one received file against the public keys given and reports the result by returning or by
// throwing. The words are parsed first, then each --key value is gathered in the order given, and
// an absent --sig is passed on as an empty path. Nothing here catches a Failure: it leaves through
// this function to Run in main.cc, which prints it and picks the exit status. So the "sound" line
// and kExitOk are reached only once VerifyReceivedFile has returned, and the print must stay after
// that call.
int RunVerify(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"key", true, true}, {"sig", true}}, 1, 1);
  const fs::path file = args.positional()[0];
  args.Required("key");
  std::vector<fs::path> keys;
  for (const std::string& key : args.All("key")) keys.push_back(key);
  const fs::path signature = args.Has("sig") ? fs::path(args.Required("sig")) : fs::path();
  const Verified verified = VerifyReceivedFile(keys, file, signature, nullptr);
  Print(PathText(file) + ": the signature is sound.\n" + DescribeVerified(verified));
  return kExitOk;
}

}  // namespace

// The values fill Command's fields by position, and four are plain strings, so a swapped pair
// would still compile. The extern declaration in command.h gives this const external linkage,
// which main.cc needs to list it. GeneralHelp pads the name to 10 columns ("verify" gets 10 - 6 =
// 4 spaces), so a name may not exceed 10 characters.
const Command kVerifyCommand = {
    "verify",
    "--key PUB [--key PUB]... [--sig FILE] FILE",
    "Check a received package's signature before running or unpacking it.",
    "Checks that FILE (a package, or the svclut.txt beside it) was signed with\n"
    "the secret key of a public key PUB (a minisign public key, as 'orvanel\n"
    "keygen' makes it; given more than once, the signature's key id chooses),\n"
    "that its bytes are the ones signed, that the signature is for its file\n"
    "name, that the trusted comment is the signed one and that it has not\n"
    "expired. The signature is FILE.minisig unless --sig names it. On success\n"
    "prints the time it was signed, when it expires, and the trusted comment:\n"
    "an old package with its own valid signature can be sent again, and the\n"
    "time tells it ('orvanel unpack --key' refuses one older than the catalog\n"
    "it installed). A file larger than any catalog's package is refused\n"
    "unread. Only prehashed signatures are taken (not those of 'minisign -l').\n"
    "\n"
    "Options:\n"
    "  --key PUB   an operator's public key\n"
    "  --sig FILE  the signature, when not FILE.minisig\n"
    "\n"
    "Exit status: 0 sound; 1 refused (no signature, another key, other bytes,\n"
    "another file, an altered trusted comment, an expired signature, a\n"
    "malformed signature or key); 2 bad usage or a missing file or key file.\n",
    RunVerify,
};

}  // namespace orvanel_cli
