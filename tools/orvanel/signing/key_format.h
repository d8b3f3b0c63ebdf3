// The texts of the key and signature files, as minisign writes and reads
// them: an "untrusted comment: " line, a base64 line and, for a signature,
// a "trusted comment: " line and the base64 of its global signature. Lines
// end in "\n" or "\r\n". Reading checks the shape only; whether a signature
// holds is the verifier's business (package_signature.h).
//
// Public key (42 bytes):  "Ed", key id (8), Ed25519 public key (32).
// Secret key (158 bytes): "Ed", KDF ("Sc" scrypt, or 00 00 for none),
//   "B2", salt (32), ops and memory limits (8 + 8), then key id (8),
//   Ed25519 secret key (64: seed and public key) and a BLAKE2b-256
//   checksum (32) of "Ed", key id and secret key; encrypted with scrypt
//   unless the KDF is 00 00. minisign -W leaves that checksum all zeros.
// Signature (74 bytes):   "ED" (Ed25519 over the BLAKE2b-512 of the file)
//   or "Ed" (over the file itself), key id (8), signature (64); its global
//   signature (64) is over the signature followed by the trusted comment.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FORMAT_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FORMAT_H_

#include <array>
#include <cstdint>
#include <string>

#include "signing/secret.h"

namespace orvanel_cli {

using KeyId = std::array<uint8_t, 8>;
using PublicKeyBytes = std::array<uint8_t, 32>;
using SignatureBytes = std::array<uint8_t, 64>;

constexpr size_t kSeedSize = 32;
constexpr size_t kSecretKeySize = 64;  // seed, then public key
constexpr size_t kChecksumSize = 32;
// A signature file is four short lines; anything much larger is not one.
constexpr size_t kMaxSignatureFileSize = 16384;
constexpr size_t kMaxKeyFileSize = 4096;
constexpr size_t kMaxTrustedCommentSize = 8192;

struct PublicKey {
  KeyId id;
  PublicKeyBytes key;
};

struct SecretKey {
  KeyId id;
  Secret key;  // kSecretKeySize bytes
};

struct SignatureFile {
  KeyId id;
  SignatureBytes signature;
  std::string trusted_comment;  // without "trusted comment: "
  SignatureBytes global_signature;
};

// The key id as minisign prints it: the 8 bytes read little-endian, in
// upper-case hexadecimal without leading zeros.
std::string KeyIdText(const KeyId& id);

// Each Parse returns "" on success, else the reason the text is refused (a
// sentence for the command's message, never holding key material).
std::string ParsePublicKey(const std::string& text, PublicKey* key);
std::string ParseSignature(const std::string& text, SignatureFile* signature);
// `text` is secret: the caller wipes it. `checksum` checks the checksum of
// the decoded key (BLAKE2b-256, from the crypto module) so that this file
// stays free of it: it returns whether the 32 bytes match.
using ChecksumCheck = bool (*)(const uint8_t* algorithm_id_and_key, size_t size,
                               const uint8_t* checksum);
std::string ParseSecretKey(const std::string& text, ChecksumCheck checksum, SecretKey* key);

// What a key or signature file holds, judged by the size of its base64
// line alone, so that a file of the wrong kind is named as such before
// anything else is said of it.
enum class KeyFileKind { kPublicKey, kSecretKey, kSignature, kUnknown };
KeyFileKind KindOfKeyFile(const std::string& text);

std::string FormatPublicKey(const PublicKey& key);
// `checksum` is the BLAKE2b-256 of "Ed", id and key. The result is secret.
std::string FormatSecretKey(const SecretKey& key, const uint8_t* checksum);
std::string FormatSignature(const std::string& untrusted_comment, const SignatureFile& signature);

// The bytes that the checksum of a secret key covers: "Ed", id, key.
Secret ChecksummedBytes(const KeyId& id, const Secret& key);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FORMAT_H_
