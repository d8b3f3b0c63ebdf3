/*
 * Ed25519 keys and signatures and BLAKE2b hashes are made here through libgcrypt. Functions that
 * enter the library call Start first, which sets it up once per process. Key material and messages
 * travel as S-expressions held by Sexp, with the seed passing through SecureCopy. A secret key is
 * laid out as the seed followed by the public key, and a signature as R followed by S, 32 bytes
 * each. Making keys and signing report trouble through Failed, whereas verifying answers false.
 */
#include "signing/crypto.h"

#include <gcrypt.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/failure.h"
#include "signing/os_random.h"

namespace orvanel_cli {

namespace {

// Informational lines (the secure memory's warnings above all) would make
// a sound run noisy; errors are worth seeing beside the command's own
// message.
void LogHandler(void*, int level, const char* format, va_list args) {
  // The library's levels rise from information through warning to error, so the first two stop
  // here.
  if (level < GCRY_LOG_ERROR) return;
  std::fputs("orvanel: libgcrypt: ", stderr);
  std::vfprintf(stderr, format, args);
}

void Start() {
  static bool started = false;
  // The flag is set only at the end, so a failed version check is made again on the next call.
  if (started) return;
  gcry_set_log_handler(LogHandler, nullptr);
  // This call also initializes the library, so it has to come before the secure memory is set up.
  // With a null argument, as below, it just returns the version.
  if (gcry_check_version("1.10.0") == nullptr) {
    Failed("libgcrypt 1.10 or later is needed; this one is " +
           std::string(gcry_check_version(nullptr)));
  }
  // Keys built into the library's own objects stay in its secure memory,
  // which it wipes when freed; a machine without lockable memory still
  // works, quietly.
  gcry_control(GCRYCTL_SUSPEND_SECMEM_WARN);
  gcry_control(GCRYCTL_INIT_SECMEM, 32768, 0);
  gcry_control(GCRYCTL_RESUME_SECMEM_WARN);
  // This closes the setup, so the secure memory must already have been configured.
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  started = true;
}

// Owns one S-expression and releases it on every way out, including a failure half way through
// building. It cannot be copied, since two owners would release the same object. Use out() for a
// single fill: a second would overwrite the pointer without releasing the first.
class Sexp {
 public:
  Sexp() = default;
  ~Sexp() { gcry_sexp_release(sexp_); }
  Sexp(const Sexp&) = delete;
  Sexp& operator=(const Sexp&) = delete;
  gcry_sexp_t* out() { return &sexp_; }
  gcry_sexp_t get() const { return sexp_; }

 private:
  gcry_sexp_t sexp_ = nullptr;
};

// A copy in the library's secure memory, wiped and freed when it goes:
// S-expressions built from it are put in secure memory too.
class SecureCopy {
 public:
  SecureCopy(const uint8_t* data, size_t size)
      : data_(static_cast<uint8_t*>(gcry_malloc_secure(size))), size_(size) {
    if (data_ == nullptr) Failed("out of secure memory");
    std::memcpy(data_, data, size);
  }
  ~SecureCopy() {
    Wipe(data_, size_);
    gcry_free(data_);
  }
  SecureCopy(const SecureCopy&) = delete;
  SecureCopy& operator=(const SecureCopy&) = delete;
  const uint8_t* data() const { return data_; }

 private:
  uint8_t* data_;
  size_t size_;
};

[[noreturn]] void CryptoFailed(const char* what, gcry_error_t error) {
  Failed(std::string(what) + ": " + gcry_strerror(error));
}

// The bytes of token `name` of `sexp`, right-aligned into `size` bytes:
// the library hands back numbers without their leading zero bytes.
bool TokenBytes(gcry_sexp_t sexp, const char* name, uint8_t* out, size_t size) {
  // The token found is a new object, and data below points into it, so the bytes are copied before
  // the release.
  gcry_sexp_t token = gcry_sexp_find_token(sexp, name, 0);
  if (token == nullptr) return false;
  size_t length = 0;
  const char* data = gcry_sexp_nth_data(token, 1, &length);
  bool ok = data != nullptr;
  // A point may come with its 0x40 "native form" prefix.
  if (ok && length == size + 1 && static_cast<uint8_t>(data[0]) == 0x40) {
    ++data;
    --length;
  }
  ok = ok && length <= size;
  if (ok) {
    // With 31 bytes for a size of 32, out[0] becomes 0 and the data starts at out[1]. A longer
    // value is refused, not cut.
    std::memset(out, 0, size - length);
    std::memcpy(out + (size - length), data, length);
  }
  gcry_sexp_release(token);
  return ok;
}

}  // namespace

// Draws a random seed, lets the library derive the public point from it, and stores both. If the
// library fails on the way, the secret is cleared before the failure is reported, so no half-made
// key is left with the caller.
void GenerateKeyPair(Secret* secret, PublicKeyBytes* public_key) {
  Start();
  *secret = Secret(kSecretKeySize);
  OsRandomBytes(secret->data(), kSeedSize);
  SecureCopy seed(secret->data(), kSeedSize);
  Sexp key;
  gcry_error_t error = gcry_sexp_build(key.out(), nullptr,
                                       "(private-key (ecc (curve Ed25519) (flags eddsa) (d %b)))",
                                       static_cast<int>(kSeedSize), seed.data());
  gcry_ctx_t context = nullptr;
  if (!error) error = gcry_mpi_ec_new(&context, key.get(), nullptr);
  if (error) {
    secret->Clear();
    CryptoFailed("cannot make an Ed25519 key", error);
  }
  // "q@eddsa" asks for the public point in its EdDSA encoding. The 1 requests a copy, which is why
  // the context can be released right away.
  gcry_mpi_t point = gcry_mpi_ec_get_mpi("q@eddsa", context, 1);
  gcry_ctx_release(context);
  unsigned int bits = 0;
  const uint8_t* bytes =
      point != nullptr ? static_cast<const uint8_t*>(gcry_mpi_get_opaque(point, &bits)) : nullptr;
  // The size comes in bits and is rounded up: 256 bits make 32 bytes, 264 make 33, the prefixed
  // form. With no point it stays 0 and the check below fails.
  size_t length = (bits + 7) / 8;
  // A point may come with its 0x40 "native form" prefix.
  if (bytes != nullptr && length == public_key->size() + 1 && bytes[0] == 0x40) {
    ++bytes;
    --length;
  }
  const bool ok = bytes != nullptr && length == public_key->size();
  if (ok) std::memcpy(public_key->data(), bytes, length);
  gcry_mpi_release(point);
  if (!ok) {
    secret->Clear();
    Failed("the cryptographic library made a key of an unexpected form");
  }
  // SignMessage reads the public key back from this second half.
  std::memcpy(secret->data() + kSeedSize, public_key->data(), public_key->size());
}

// The secret must have the layout GenerateKeyPair gives it: the seed goes in as d and the rest as
// q.
SignatureBytes SignMessage(const Secret& secret, const uint8_t* message, size_t size) {
  Start();
  SecureCopy seed(secret.data(), kSeedSize);
  Sexp key;
  Sexp data;
  Sexp signature;
  gcry_error_t error = gcry_sexp_build(
      key.out(), nullptr, "(private-key (ecc (curve Ed25519) (flags eddsa) (q %b) (d %b)))",
      static_cast<int>(secret.size() - kSeedSize), secret.data() + kSeedSize,
      static_cast<int>(kSeedSize), seed.data());
  if (!error) {
    error =
        gcry_sexp_build(data.out(), nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(size), message);
  }
  if (!error) error = gcry_pk_sign(signature.out(), data.get(), key.get());
  if (error) CryptoFailed("cannot sign", error);
  SignatureBytes bytes;
  // R and S are fetched separately, each padded to 32 bytes, so S starts at byte 32 even when the
  // library returns a shorter number.
  if (!TokenBytes(signature.get(), "r", bytes.data(), 32) ||
      !TokenBytes(signature.get(), "s", bytes.data() + 32, 32)) {
    Failed("the cryptographic library made a signature of an unexpected form");
  }
  return bytes;
}

// True only when S, the second half, is below the group order L. Adding L to S leaves the
// verification equation satisfied, so without this limit one signature could be rewritten as
// another. R is not examined.
bool IsCanonicalSignature(const SignatureBytes& signature) {
  // L = 2^252 + 27742317777372353535851937790883648493, little-endian.
  static const uint8_t kOrder[32] = {0xed, 0xd3, 0xf5, 0x5c, 0x1a, 0x63, 0x12, 0x58,
                                     0xd6, 0x9c, 0xf7, 0xa2, 0xde, 0xf9, 0xde, 0x14,
                                     0,    0,    0,    0,    0,    0,    0,    0,
                                     0,    0,    0,    0,    0,    0,    0,    0x10};
  const uint8_t* s = signature.data() + 32;
  // The numbers are little-endian, so comparison starts at the top byte, 31, and the first
  // difference decides. A top byte of 0x0f is below 0x10 and passes at once; 0x10 followed by a
  // nonzero s[30] is refused.
  for (size_t i = 32; i-- > 0;) {
    if (s[i] != kOrder[i]) return s[i] < kOrder[i];
  }
  return false;  // S == L
}

bool VerifyMessage(const PublicKeyBytes& public_key, const uint8_t* message, size_t size,
                   const SignatureBytes& signature) {
  if (!IsCanonicalSignature(signature)) return false;
  Start();
  Sexp key;
  Sexp data;
  Sexp value;
  gcry_error_t error =
      gcry_sexp_build(key.out(), nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                      static_cast<int>(public_key.size()), public_key.data());
  if (!error) {
    error =
        gcry_sexp_build(data.out(), nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(size), message);
  }
  if (!error) {
    error = gcry_sexp_build(value.out(), nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32,
                            signature.data(), 32, signature.data() + 32);
  }
  // Input the library cannot build into an expression counts as a signature that does not verify.
  if (error) return false;
  return gcry_pk_verify(value.get(), data.get(), key.get()) == 0;
}

Blake2b512 HashBytes(const uint8_t* data, size_t size) {
  Start();
  Blake2b512 hash;
  gcry_md_hash_buffer(GCRY_MD_BLAKE2B_512, hash.data(), data, size);
  return hash;
}

Blake2b512Stream::Blake2b512Stream() : handle_(nullptr) {
  Start();
  gcry_md_hd_t hd = nullptr;
  const gcry_error_t error = gcry_md_open(&hd, GCRY_MD_BLAKE2B_512, 0);
  if (error) CryptoFailed("cannot hash", error);
  // Stored only once the handle is open; the destructor closes it.
  handle_ = hd;
}

Blake2b512Stream::~Blake2b512Stream() { gcry_md_close(static_cast<gcry_md_hd_t>(handle_)); }

// Calls add up: hashing "ab" and then "c" gives the same digest as HashBytes over "abc".
void Blake2b512Stream::Update(const uint8_t* data, size_t size) {
  gcry_md_write(static_cast<gcry_md_hd_t>(handle_), data, size);
}

Blake2b512 Blake2b512Stream::Final() {
  Blake2b512 hash;
  const unsigned char* digest =
      gcry_md_read(static_cast<gcry_md_hd_t>(handle_), GCRY_MD_BLAKE2B_512);
  if (digest == nullptr) Failed("cannot hash: the digest is missing");
  std::memcpy(hash.data(), digest, hash.size());
  return hash;
}

void Checksum(const uint8_t* data, size_t size, uint8_t* out) {
  Start();
  // Writes 32 bytes to out. BLAKE2b-256 is a hash of its own, not the first half of the 512-bit
  // one.
  gcry_md_hash_buffer(GCRY_MD_BLAKE2B_256, out, data, size);
}

bool ChecksumMatches(const uint8_t* data, size_t size, const uint8_t* checksum) {
  uint8_t computed[kChecksumSize];
  Checksum(data, size, computed);
  uint8_t difference = 0;
  // Differences are gathered over the whole checksum instead of stopping at the first, so the time
  // taken does not tell where they lie.
  for (size_t i = 0; i < kChecksumSize; ++i) difference |= computed[i] ^ checksum[i];
  return difference == 0;
}

}  // namespace orvanel_cli
