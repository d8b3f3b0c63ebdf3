// Signature and public key files arrive from outside (the signature over
// the broadcast itself), secret key files from wherever the operator got
// them: any bytes must parse without harm, and what parses must be written
// back as text that reads as the same thing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "signing/base64.h"
#include "signing/key_format.h"

namespace {

using namespace orvanel_cli;

// Stands in for the hash: the parser must take either answer.
bool Checksum(const uint8_t* data, size_t size, const uint8_t* checksum) {
  return size > 0 && (data[0] ^ checksum[0]) % 2 == 0;
}

void PublicKeys(const std::string& text) {
  PublicKey key;
  if (!ParsePublicKey(text, &key).empty()) return;
  PublicKey again;
  if (!ParsePublicKey(FormatPublicKey(key), &again).empty()) std::abort();
  if (again.id != key.id || again.key != key.key) std::abort();
}

void Signatures(const std::string& text) {
  SignatureFile signature;
  if (!ParseSignature(text, &signature).empty()) return;
  // A trusted comment holds no line end, or it would end its line.
  if (signature.trusted_comment.find('\n') != std::string::npos) std::abort();
  SignatureFile again;
  if (!ParseSignature(FormatSignature("again", signature), &again).empty()) std::abort();
  if (again.id != signature.id || again.signature != signature.signature ||
      again.trusted_comment != signature.trusted_comment ||
      again.global_signature != signature.global_signature) {
    std::abort();
  }
}

void SecretKeys(const std::string& text) {
  SecretKey key;
  if (!ParseSecretKey(text, Checksum, &key).empty()) return;
  if (key.key.size() != kSecretKeySize) std::abort();
  uint8_t zeros[kChecksumSize] = {};
  SecretKey again;
  if (!ParseSecretKey(FormatSecretKey(key, zeros), Checksum, &again).empty()) std::abort();
  if (again.id != key.id || std::memcmp(again.key.data(), key.key.data(), kSecretKeySize) != 0) {
    std::abort();
  }
}

// One text, one meaning: what decodes encodes back to itself.
void Base64(const std::string& text) {
  const size_t size = text.size() / 4 * 3;
  for (size_t less = 0; less < 3 && less <= size; ++less) {
    std::string bytes(size - less, '\0');
    if (Base64DecodeExactly(text, reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size()) &&
        Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) != text) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  PublicKeys(text);
  Signatures(text);
  SecretKeys(text);
  if (size < 512) Base64(text);
  return 0;
}
