// orvanel verify: whether a received package is its operator's, unchanged.

#include <string>

#include "args.h"
#include "command.h"
#include "failure.h"
#include "paths.h"
#include "signing/package_signature.h"

namespace orvanel_cli {

namespace {

// A refused signature has to leave by an exception: the result is not tested here, and the only
// status returned is kExitOk.
int RunVerify(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"key", true}, {"sig", true}}, 1, 1);
  const fs::path package = args.positional()[0];
  // Here the key is mandatory, while unpack takes its absence to mean that no signature is
  // checked.
  const fs::path key = args.Required("key");
  const fs::path signature = args.Has("sig") ? fs::path(args.Required("sig")) : fs::path();
  // The bytes are checked together with the path, since the signature is also for the file name:
  // by the help, sound bytes under another name are refused.
  const std::vector<uint8_t> bytes = ReadWholeFile(package);
  Verified verified = VerifyPackageFile(key, package, bytes, signature);
  // The only output comes in one call after the check, so standard output stays empty when the
  // package is refused.
  Print(PathText(package) + ": the signature is sound.\n" + DescribeVerified(verified));
  return kExitOk;
}

}  // namespace

// The initializers follow the order of Command's fields, and four of them are plain strings, so
// two swapped texts would still compile.
const Command kVerifyCommand = {
    "verify",
    "--key PUB [--sig FILE] PACKAGE",
    "Check a received package's signature before running or unpacking it.",
    "Checks that PACKAGE was signed with the secret key of the public key PUB\n"
    "(a minisign public key, as 'orvanel keygen' makes it), that its bytes\n"
    "are the ones signed, that the signature is for its file name and that\n"
    "the trusted comment is the signed one. The signature is PACKAGE.minisig\n"
    "unless --sig names it. On success prints the time it was signed and the\n"
    "trusted comment: an old package with its own valid signature can be\n"
    "sent again, and the time tells it. Only prehashed signatures are taken\n"
    "(not those of 'minisign -l').\n"
    "\n"
    "Options:\n"
    "  --key PUB   the operator's public key\n"
    "  --sig FILE  the signature, when not PACKAGE.minisig\n"
    "\n"
    "Exit status: 0 sound; 1 refused (no signature, another key, other bytes,\n"
    "another file, an altered trusted comment, a malformed signature or key);\n"
    "2 bad usage or a missing package or key file.\n",
    RunVerify,
};

}  // namespace orvanel_cli
