// A package's signature: minisign's prehashed signature of the program
// file (Ed25519 over its BLAKE2b-512) and a trusted comment, under the
// global signature, that names the server, the file and the time:
//
//   timestamp:1767052800<TAB>file:CTLG0012.exe<TAB>server:0x0012<TAB>hashed
//
// A package is sound only when its signature was made by the given key,
// over exactly its bytes, for its own file name, and its trusted comment
// is the one that was signed. minisign's own signatures of a package pass
// as well (they name the file and the time, not the server).

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "signing/key_format.h"

namespace orvanel_cli {

// The key files, read and checked (key_files.h, key_format.h); a refusal
// is a Failure naming the file and saying why.
PublicKey LoadPublicKey(const std::filesystem::path& path);
SecretKey LoadSecretKey(const std::filesystem::path& path);

// The whole of a file (a package); missing, it is bad input (exit 2).
std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);

// The text of the .minisig of `bytes`, the program `file_name` of server
// `server`, signed now. The key's two halves are checked against each
// other by verifying what was signed.
std::string SignPackage(const SecretKey& key, const std::vector<uint8_t>& bytes,
                        const std::string& file_name, uint16_t server, std::time_t now);

struct Verified {
  std::string trusted_comment;
  std::string signed_at;  // the trusted comment's time, "2026-12-25 17:44:22 UTC", or ""
};

// Checks `signature_text` (read from `signature_name`, for messages) of
// the package `file_name` with `bytes`. A Failure (exit 1) saying why the
// package is refused; the result when it is sound.
Verified VerifyPackage(const PublicKey& key, const std::vector<uint8_t>& bytes,
                       const std::string& file_name, const std::string& signature_text,
                       const std::string& signature_name);

// The whole check as verify and unpack make it: PACKAGE's signature is
// `signature` or else PACKAGE.minisig.
Verified VerifyPackageFile(const std::filesystem::path& key_path,
                           const std::filesystem::path& package, const std::vector<uint8_t>& bytes,
                           const std::filesystem::path& signature);

// "Signed at ...; trusted comment: ..." for the operator, printable.
std::string DescribeVerified(const Verified& verified);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_PACKAGE_SIGNATURE_H_
