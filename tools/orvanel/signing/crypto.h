// The cryptography of signing, from libgcrypt: Ed25519 keys and signatures
// and BLAKE2b hashes (a new key's random seed comes from the system,
// os_random.h). Every function starts the
// library on first use; its log goes to the command's stderr only for
// errors, so a run that succeeds prints nothing of it.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_CRYPTO_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_CRYPTO_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "signing/key_format.h"
#include "signing/secret.h"

namespace orvanel_cli {

using Blake2b512 = std::array<uint8_t, 64>;

// A new key pair from the system's random bytes (os_random.h): `secret`
// gets the seed and the public key (64 bytes).
void GenerateKeyPair(Secret* secret, PublicKeyBytes* public_key);

// Ed25519 over `message` (kept small: the library fails on long ones).
// Throws Failure when the library refuses the key.
SignatureBytes SignMessage(const Secret& secret, const uint8_t* message, size_t size);
bool VerifyMessage(const PublicKeyBytes& public_key, const uint8_t* message, size_t size,
                   const SignatureBytes& signature);

// Whether the signature's S half is below the group order L, as libsodium
// and minisign require: libgcrypt alone also takes S + L, a second form of
// the same signature. VerifyMessage refuses the other form too.
bool IsCanonicalSignature(const SignatureBytes& signature);

// BLAKE2b-512 of bytes in memory.
Blake2b512 HashBytes(const uint8_t* data, size_t size);
// BLAKE2b-512 of bytes given piece by piece, for a file read once.
class Blake2b512Stream {
 public:
  Blake2b512Stream();
  ~Blake2b512Stream();
  Blake2b512Stream(const Blake2b512Stream&) = delete;
  Blake2b512Stream& operator=(const Blake2b512Stream&) = delete;
  void Update(const uint8_t* data, size_t size);
  Blake2b512 Final();

 private:
  void* handle_;
};

// BLAKE2b-256 into `out` (32 bytes): the checksum of a secret key.
void Checksum(const uint8_t* data, size_t size, uint8_t* out);
bool ChecksumMatches(const uint8_t* data, size_t size, const uint8_t* checksum);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_CRYPTO_H_
