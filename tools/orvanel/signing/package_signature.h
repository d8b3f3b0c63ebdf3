// A package's signature: minisign's prehashed signature of the program
// file (Ed25519 over its BLAKE2b-512) and a trusted comment, under the
// global signature, that names the server, the file and the time:
//
//   timestamp:1767052800<TAB>file:CTLG0012.exe<TAB>server:0x0012<TAB>hashed
//
// A package is sound only when its signature was made by the given key,
// over exactly its bytes, for its own file name, and its trusted comment
// is the one that was signed. minisign's own signatures of a package pass
// as well (they name the file and the time, not the server). An expiry,
// "expires:1767657600", may follow the server: past it the package is
// refused.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "signing/crypto.h"
#include "signing/key_format.h"

namespace orvanel_cli {

// The key files, read and checked (key_files.h, key_format.h); a refusal
// is a Failure naming the file and saying why.
PublicKey LoadPublicKey(const std::filesystem::path& path);
SecretKey LoadSecretKey(const std::filesystem::path& path);

// The whole of a file (a package); missing, it is bad input (exit 2).
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// The text of the .minisig of `bytes`, the file `file_name` of server
// `server`, signed at `now`, expiring at `expires` (0: never). The key's two
// halves are checked against each other by verifying what was signed.
std::string SignPackage(const SecretKey& key, const std::vector<uint8_t>& bytes,
                        const std::string& file_name, uint16_t server, std::time_t now,
                        std::time_t expires = 0);

// What a sound signature's trusted comment says.
struct Verified {
  std::string trusted_comment;
  std::string signed_at;     // the comment's time, "2026-12-25 17:44:22 UTC", or ""
  long long timestamp = -1;  // the same in seconds since 1970; -1 when it has none
  std::string expires_at;    // when it stops being taken, or "" for never
  std::string server;        // "0x0012", or "" when it names none (minisign's own)
};

// Checks `signature_text` (read from `signature_name`, for messages) of
// the file `file_name` whose BLAKE2b-512 is `hash`, with whichever of
// `keys` its key id names, at the time `now`. A Failure (exit 1) saying why
// the file is refused; the comment's fields when it is sound.
Verified VerifySignature(const std::vector<PublicKey>& keys, const Blake2b512& hash,
                         const std::string& file_name, const std::string& signature_text,
                         const std::string& signature_name, std::time_t now);

// The whole check as verify and unpack make it: the file at `path` is read
// once (one larger than any catalog's package is refused before a byte of
// it is read), its signature is `signature` or else PATH.minisig, the keys
// are the public keys at `key_paths`. With `copy`, *copy becomes a private
// copy of exactly the bytes that were verified, at its start, which the
// caller closes: what is then extracted cannot differ from what was checked.
Verified VerifyReceivedFile(const std::vector<std::filesystem::path>& key_paths,
                            const std::filesystem::path& path,
                            const std::filesystem::path& signature, std::FILE** copy);

// The seconds of a trusted comment's "timestamp:" field, or -1.
long long TimestampOf(const std::string& trusted_comment);
// Seconds since 1970 as "2026-12-25 17:44:22 UTC".
std::string TimeText(long long seconds);

// "Signed at ...; trusted comment: ..." for the operator, printable.
std::string DescribeVerified(const Verified& verified);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_
