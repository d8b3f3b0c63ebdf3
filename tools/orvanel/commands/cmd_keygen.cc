// orvanel keygen: the operator's signing key pair, in minisign's formats.

#include <string>
#include <system_error>

#include "base/args.h"
#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "commands/command.h"
#include "fsbase/interrupt.h"
#include "signing/crypto.h"
#include "signing/key_files.h"
#include "signing/key_format.h"
#include "signing/os_random.h"

namespace orvanel_cli {

namespace {

// Writes each file whole: new ones exclusively; with --force each is made
// under a fresh name beside its place and renamed over the old one, so the
// old key stays whole until the new one is. Ended from outside (base/host.h)
// before both are in place, it removes what it made and leaves an old pair
// as it was: interrupts are held, and looked at before the old pair is
// touched.
void WriteKeyFiles(const fs::path& secret_path, const std::string& secret_text,
                   const fs::path& public_path, const std::string& public_text, bool force) {
  InterruptsHeld held;
  if (!force) {
    WriteNewFile(secret_path, secret_text, true);
    RemovedOnInterrupt secret_made(secret_path, Made::kFile);
    orvanel::fsbase::StopForTest("keygen-written");
    try {
      WriteNewFile(public_path, public_text, false);
    } catch (...) {
      std::error_code error;
      fs::remove(secret_path, error);
      throw;
    }
    RemovedOnInterrupt public_made(public_path, Made::kFile);
    EndIfInterrupted();
    return;
  }
  fs::path fresh_secret = MakeUniqueDir(secret_path.parent_path(), ".orvanel-keygen-");
  RemovedOnInterrupt fresh_made(fresh_secret, Made::kTree);
  RemoveOnExit remove(fresh_secret);
  WriteNewFile(fresh_secret / "key", secret_text, true);
  orvanel::fsbase::StopForTest("keygen-written");
  WriteNewFile(fresh_secret / "pub", public_text, false);
  EndIfInterrupted();
  RenameOver(fresh_secret / "key", secret_path);
  RenameOver(fresh_secret / "pub", public_path);
}

int RunKeygen(const std::vector<std::string>& words) {
  Args args = Args::Parse(words, {{"force", false}}, 1, 1);
  const std::string base = args.positional()[0];
  if (base.empty() || base.back() == '/' || base.back() == '\\') {
    BadInput("\"" + base + "\" names no file to make");
  }
  const fs::path secret_path = fs::absolute(base + ".key");
  const fs::path public_path = fs::absolute(base + ".pub");
  std::error_code error;
  if (!fs::is_directory(secret_path.parent_path(), error)) {
    BadInput(PathText(secret_path.parent_path()) + ": no such directory");
  }

  SecretKey secret;
  PublicKey public_key;
  OsRandomBytes(secret.id.data(), secret.id.size());
  GenerateKeyPair(&secret.key, &public_key.key);
  public_key.id = secret.id;
  // A pair whose halves disagree would sign nothing anyone can verify.
  const uint8_t probe[] = "orvanel keygen";
  if (!VerifyMessage(public_key.key, probe, sizeof probe,
                     SignMessage(secret.key, probe, sizeof probe))) {
    Failed("the cryptographic library made a key pair whose halves disagree");
  }
  uint8_t checksum[kChecksumSize];
  {
    Secret covered = ChecksummedBytes(secret.id, secret.key);
    Checksum(covered.data(), covered.size(), checksum);
  }
  std::string secret_text = FormatSecretKey(secret, checksum);
  try {
    WriteKeyFiles(secret_path, secret_text, public_path, FormatPublicKey(public_key),
                  args.Has("force"));
  } catch (...) {
    Wipe(&secret_text[0], secret_text.size());
    throw;
  }
  Wipe(&secret_text[0], secret_text.size());
  Print("Key id " + KeyIdText(public_key.id) + ": the secret key is " + PathText(secret_path) +
        " (keep it to sign packages), the public key " + PathText(public_path) +
        " (hand it to the receivers).\n");
  return kExitOk;
}

}  // namespace

const Command kKeygenCommand = {
    "keygen",
    "[--force] BASE",
    "Make the key pair that signs packages.",
    "Makes an Ed25519 key pair in minisign's formats: the secret key BASE.key,\n"
    "readable by its owner only (on Windows an ACL that grants its owner alone\n"
    "any access), and the public key BASE.pub, which receivers use to verify.\n"
    "The secret key is not encrypted (as 'minisign -G -W' makes it): protect\n"
    "the file. Neither file may exist, unless --force is given: then fresh\n"
    "files are renamed over them. Ended by an interrupt, a request to\n"
    "terminate or a closed terminal, it removes what it made, leaves a pair it\n"
    "was to replace as it was, and ends by that signal.\n"
    "\n"
    "Options:\n"
    "  --force  replace an existing key pair\n"
    "\n"
    "Exit status: 0 made; 1 a file exists or cannot be written; 2 bad usage.\n",
    RunKeygen,
};

}  // namespace orvanel_cli
