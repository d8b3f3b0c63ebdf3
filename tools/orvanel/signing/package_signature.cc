/*
 * Signs packages and checks their signatures, and loads the key and package files both jobs work
 * on. Signing hashes the package, signs the hash, then signs that signature together with the
 * trusted comment. Checking follows the same chain in order: shape, key id, package signature,
 * global signature, and only then the file name and time in the comment, which mean nothing until
 * the global signature holds. The first check that refuses ends in a Failure; a missing or
 * unreadable time is no refusal.
 */
#include "signing/package_signature.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "failure.h"
#include "paths.h"
#include "printable.h"
#include "signing/crypto.h"
#include "signing/key_files.h"

namespace orvanel_cli {

namespace {

// The value of field `name` ("file", "timestamp") of a trusted comment,
// fields being "name:value" between tabs. False when it has none.
bool Field(const std::string& comment, const std::string& name, std::string* value) {
  size_t at = 0;
  while (at <= comment.size()) {
    size_t end = comment.find('\t', at);
    if (end == std::string::npos) end = comment.size();
    const std::string field = comment.substr(at, end - at);
    // The colon is part of the comparison, so looking for "file" does not match "filename:x". For
    // "file:CTLG0012.exe" the first 5 characters match and the value is "CTLG0012.exe". The first
    // match wins when a name is repeated.
    if (field.compare(0, name.size() + 1, name + ":") == 0) {
      *value = field.substr(name.size() + 1);
      return true;
    }
    at = end + 1;
  }
  return false;
}

std::string TimeText(const std::string& timestamp) {
  // Digits only, and at most 12 of them, so stoll can neither throw nor overflow; a sign, a blank
  // or a longer number gives "" instead.
  if (timestamp.empty() || timestamp.size() > 12 ||
      timestamp.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  std::time_t t = static_cast<std::time_t>(std::stoll(timestamp));
  std::tm parts;
#ifdef _WIN32
  if (gmtime_s(&parts, &t) != 0) return "";
#else
  if (gmtime_r(&t, &parts) == nullptr) return "";
#endif
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) return "";
  return text;
}

// The bytes the global signature covers: the signature, then the comment.
std::vector<uint8_t> GloballySigned(const SignatureBytes& signature, const std::string& comment) {
  std::vector<uint8_t> bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  return bytes;
}

}  // namespace

PublicKey LoadPublicKey(const fs::path& path) {
  std::string text = ReadSmallFile(path, SmallFile::kPublicKey, kMaxKeyFileSize);
  PublicKey key;
  std::string problem = ParsePublicKey(text, &key);
  if (!problem.empty()) Failed(PathText(path) + " " + problem);
  return key;
}

SecretKey LoadSecretKey(const fs::path& path) {
  std::string text = ReadSmallFile(path, SmallFile::kSecretKey, kMaxKeyFileSize);
  SecretKey key;
  std::string problem = ParseSecretKey(text, ChecksumMatches, &key);
  // Wiped before the problem is looked at, so that the text of a refused key does not stay in
  // memory either.
  Wipe(&text[0], text.size());
  if (!problem.empty()) Failed(PathText(path) + " " + problem);
  return key;
}

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error)) BadInput(PathText(path) + ": no such file");
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes;
  if (in) {
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size >= 0) {
      bytes.resize(static_cast<size_t>(size));
      in.read(reinterpret_cast<char*>(bytes.data()), size);
    }
  }
  // A file that shrank after its size was taken gives a short read and fails here. An empty file
  // passes: zero bytes asked, zero read.
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    Failed("cannot read " + PathText(path));
  }
  return bytes;
}

std::string SignPackage(const SecretKey& key, const std::vector<uint8_t>& bytes,
                        const std::string& file_name, uint16_t server, std::time_t now) {
  char server_text[16];
  std::snprintf(server_text, sizeof server_text, "0x%04x", server);
  SignatureFile signature;
  signature.id = key.id;
  signature.trusted_comment = "timestamp:" + std::to_string(static_cast<long long>(now)) +
                              "\tfile:" + file_name + "\tserver:" + server_text + "\thashed";
  const Blake2b512 hash = HashBytes(bytes.data(), bytes.size());
  signature.signature = SignMessage(key.key, hash.data(), hash.size());
  const std::vector<uint8_t> global = GloballySigned(signature.signature, signature.trusted_comment);
  signature.global_signature = SignMessage(key.key, global.data(), global.size());

  PublicKey public_key;
  public_key.id = key.id;
  // The public half is bytes 32 to 63 of the 64-byte secret key.
  std::memcpy(public_key.key.data(), key.key.data() + kSeedSize, public_key.key.size());
  // Checked before the text is formatted, so a key whose halves disagree yields no signature text.
  if (!VerifyMessage(public_key.key, hash.data(), hash.size(), signature.signature)) {
    Failed("the secret key is damaged: its public half does not match its secret half");
  }
  return FormatSignature("signature from orvanel secret key " + KeyIdText(key.id), signature);
}

Verified VerifyPackage(const PublicKey& key, const std::vector<uint8_t>& bytes,
                       const std::string& file_name, const std::string& signature_text,
                       const std::string& signature_name) {
  const std::string refused = file_name + " is refused: ";
  SignatureFile signature;
  std::string problem = ParseSignature(signature_text, &signature);
  if (!problem.empty()) Failed(refused + signature_name + " " + problem);
  // Neither signature covers the key id, so this comparison proves nothing by itself; it gives a
  // clearer message than a failed signature check would.
  if (signature.id != key.id) {
    Failed(refused + "it was signed by another key (key id " + KeyIdText(signature.id) +
           ", not " + KeyIdText(key.id) + ")");
  }
  const Blake2b512 hash = HashBytes(bytes.data(), bytes.size());
  if (!VerifyMessage(key.key, hash.data(), hash.size(), signature.signature)) {
    Failed(refused + "its bytes are not the ones that were signed");
  }
  const std::vector<uint8_t> global = GloballySigned(signature.signature, signature.trusted_comment);
  if (!VerifyMessage(key.key, global.data(), global.size(), signature.global_signature)) {
    Failed(refused + "the trusted comment of " + signature_name +
           " is not the one that was signed");
  }
  std::string signed_file;
  if (!Field(signature.trusted_comment, "file", &signed_file)) {
    Failed(refused + "the trusted comment names no file, so the signature may be another's");
  }
  // The comparison is exact, case included: a signature for CTLG0012.exe does not pass for a
  // package named ctlg0012.exe.
  if (signed_file != file_name) {
    Failed(refused + "the signature is for another file, " + Printable(signed_file));
  }
  Verified verified;
  verified.trusted_comment = signature.trusted_comment;
  std::string timestamp;
  if (Field(signature.trusted_comment, "timestamp", &timestamp)) {
    verified.signed_at = TimeText(timestamp);
  }
  return verified;
}

Verified VerifyPackageFile(const fs::path& key_path, const fs::path& package,
                           const std::vector<uint8_t>& bytes, const fs::path& signature) {
  PublicKey key = LoadPublicKey(key_path);
  // The suffix is added to the whole name, not put in place of the extension: CTLG0012.exe gives
  // CTLG0012.exe.minisig.
  fs::path signature_path = signature.empty() ? fs::path(PathText(package) + ".minisig") : signature;
  std::error_code error;
  // The link itself is looked at, not its target, so a dangling link is not reported as a missing
  // signature.
  if (!fs::exists(fs::symlink_status(signature_path, error))) {
    Failed(PathText(package) + " is refused: it has no signature (" + PathText(signature_path) +
           " is missing)");
  }
  std::string text = ReadSmallFile(signature_path, SmallFile::kSignature, kMaxSignatureFileSize);
  return VerifyPackage(key, bytes, package.filename().string(), text, PathText(signature_path));
}

std::string DescribeVerified(const Verified& verified) {
  std::string comment;
  size_t at = 0;
  for (;;) {
    size_t end = verified.trusted_comment.find('\t', at);
    // For the last field `end` is npos and the count is huge, which substr cuts to what is left.
    // Splitting at the tabs keeps them out of Printable, and they are put back between the fields.
    comment += Printable(verified.trusted_comment.substr(at, end - at));
    if (end == std::string::npos) break;
    comment += "\t";
    at = end + 1;
  }
  std::string text;
  if (!verified.signed_at.empty()) text += "Signed at: " + verified.signed_at + "\n";
  text += "Trusted comment: " + comment + "\n";
  return text;
}

}  // namespace orvanel_cli
