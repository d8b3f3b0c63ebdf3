/*
 * Signs packages and checks received ones in minisign's format. SignPackage signs the hash of the
 * bytes, then signs that signature together with a trusted comment holding time, file name, server
 * and expiry. VerifyReceivedFile loads the public keys, hashes the package while copying it, and
 * hands the hash to VerifySignature, which reads the comment's fields only after both signatures
 * hold. The Verified it returns carries them on to the display and the freshness check. Refusals
 * leave through Failed, which does not return, so cleanup comes before it or in destructors.
 */
#include "signing/package_signature.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/failure.h"
#include "base/paths.h"
#include "base/printable.h"
#include "fsbase/catalog_files.h"
#include "fsbase/file_util.h"
#include "fsbase/local_time.h"
#include "signing/crypto.h"
#include "signing/key_files.h"

namespace orvanel_cli {

namespace {

// The value of field `name` ("file", "timestamp") of a trusted comment,
// fields being "name:value" between tabs. False when it has none.
bool Field(const std::string& comment, const std::string& name, std::string* value) {
  size_t at = 0;
  // The first field with the name wins. For "file" in "timestamp:5\tfile:a.pkg" the first field
  // ends at 11, the search goes on at 12 and the value is "a.pkg". After the last field `at` is
  // size + 1, which ends the loop.
  while (at <= comment.size()) {
    size_t end = comment.find('\t', at);
    if (end == std::string::npos) end = comment.size();
    const std::string field = comment.substr(at, end - at);
    // The colon is part of the comparison, so "file" does not match a field called "filename".
    if (field.compare(0, name.size() + 1, name + ":") == 0) {
      *value = field.substr(name.size() + 1);
      return true;
    }
    at = end + 1;
  }
  return false;
}

// The digits of field `name`, or -1.
long long NumberField(const std::string& comment, const std::string& name) {
  std::string value;
  // Digits only, so a sign or a space gives -1 as well. Twelve digits at most keep the value well
  // inside long long, and std::stoll cannot throw.
  if (!Field(comment, name, &value) || value.empty() || value.size() > 12 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  return std::stoll(value);
}

// The bytes the global signature covers: the signature, then the comment.
std::vector<uint8_t> GloballySigned(const SignatureBytes& signature, const std::string& comment) {
  std::vector<uint8_t> bytes(signature.begin(), signature.end());
  bytes.insert(bytes.end(), comment.begin(), comment.end());
  return bytes;
}

// ", keys/op.key" for keys/op.pub when the name ends in `from`: the file
// the operator most likely meant.
std::string Sibling(const fs::path& path, const std::string& from, const std::string& to) {
  const std::string text = PathText(path);
  // The length test also keeps the subtraction below from wrapping around on a short path.
  if (text.size() <= from.size() ||
      text.compare(text.size() - from.size(), from.size(), from) != 0) {
    return "";
  }
  return ", " + text.substr(0, text.size() - from.size()) + to;
}

}  // namespace

PublicKey LoadPublicKey(const fs::path& path) {
  std::string text = ReadSmallFile(path, SmallFile::kPublicKey, kMaxKeyFileSize);
  const KeyFileKind kind = KindOfKeyFile(text);
  if (kind == KeyFileKind::kSecretKey) {
    // The caller asked for a public key but the text is secret, so it is wiped before Failed
    // leaves the function.
    Wipe(&text[0], text.size());
    Failed(PathText(path) + " is a secret key; --key takes the public key" +
           Sibling(path, ".key", ".pub") + " (the secret key stays with the operator who signs)");
  }
  if (kind == KeyFileKind::kSignature) {
    Failed(PathText(path) + " is a signature; --key takes the public key that checks it");
  }
  PublicKey key;
  std::string problem = ParsePublicKey(text, &key);
  if (!problem.empty()) Failed(PathText(path) + " " + problem);
  return key;
}

SecretKey LoadSecretKey(const fs::path& path) {
  std::string not_private;
  std::string text = ReadSmallFile(path, SmallFile::kSecretKey, kMaxKeyFileSize, &not_private);
  const KeyFileKind kind = KindOfKeyFile(text);
  // The kind is judged before the privacy of the file: a public key is usually readable by others,
  // and a complaint about that would hide the real mistake. An unknown kind goes on to
  // ParseSecretKey, which gives the reason.
  if (kind == KeyFileKind::kPublicKey || kind == KeyFileKind::kSignature) {
    Wipe(&text[0], text.size());
    Failed(PathText(path) +
           (kind == KeyFileKind::kPublicKey ? " is a public key" : " is a signature") +
           "; --sign takes the secret key" + Sibling(path, ".pub", ".key"));
  }
  if (!not_private.empty()) {
    Wipe(&text[0], text.size());
    Failed(not_private);
  }
  SecretKey key;
  std::string problem = ParseSecretKey(text, ChecksumMatches, &key);
  // Wiped before `problem` is looked at, so that success and refusal both leave no copy of the
  // text here.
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
  // A read that comes up short is refused, so a truncated file is never returned as if whole. An
  // empty file gives an empty vector.
  if (!in || in.gcount() != static_cast<std::streamsize>(bytes.size())) {
    Failed("cannot read " + PathText(path));
  }
  return bytes;
}

std::string SignPackage(const SecretKey& key, const std::vector<uint8_t>& bytes,
                        const std::string& file_name, uint16_t server, std::time_t now,
                        std::time_t expires) {
  char server_text[16];
  // Always four digits at least, as in the record names: server 18 becomes "0x0012", which
  // CheckFresh compares as text.
  std::snprintf(server_text, sizeof server_text, "0x%04x", server);
  SignatureFile signature;
  signature.id = key.id;
  // For server 18 and no expiry the comment reads
  // "timestamp:1700000000\tfile:a.pkg\tserver:0x0012\thashed". It must be complete before the
  // global signature is made below; anything added later would make VerifySignature refuse it.
  signature.trusted_comment = "timestamp:" + std::to_string(static_cast<long long>(now)) +
                              "\tfile:" + file_name + "\tserver:" + server_text;
  // Zero stands for no expiry, and the field is then left out altogether.
  if (expires != 0) {
    signature.trusted_comment += "\texpires:" + std::to_string(static_cast<long long>(expires));
  }
  signature.trusted_comment += "\thashed";
  const Blake2b512 hash = HashBytes(bytes.data(), bytes.size());
  // Signs the 64-byte hash and not the package, because SignMessage takes only short messages.
  signature.signature = SignMessage(key.key, hash.data(), hash.size());
  const std::vector<uint8_t> global =
      GloballySigned(signature.signature, signature.trusted_comment);
  signature.global_signature = SignMessage(key.key, global.data(), global.size());

  PublicKey public_key;
  public_key.id = key.id;
  // The secret key is the 32-byte seed followed by the public key, so the public half starts at
  // kSeedSize.
  std::memcpy(public_key.key.data(), key.key.data() + kSeedSize, public_key.key.size());
  // A key file may carry no checksum, and ParseSecretKey then accepts it unchecked. This test
  // finds halves that do not belong together before a signature that no receiver could verify is
  // handed out.
  if (!VerifyMessage(public_key.key, hash.data(), hash.size(), signature.signature)) {
    Failed("the secret key is damaged: its public half does not match its secret half");
  }
  return FormatSignature("signature from orvanel secret key " + KeyIdText(key.id), signature);
}

Verified VerifySignature(const std::vector<PublicKey>& keys, const Blake2b512& hash,
                         const std::string& file_name, const std::string& signature_text,
                         const std::string& signature_name, std::time_t now) {
  const std::string refused = file_name + " is refused: ";
  SignatureFile signature;
  std::string problem = ParseSignature(signature_text, &signature);
  if (!problem.empty()) Failed(refused + signature_name + " " + problem);
  if (!IsCanonicalSignature(signature.signature) ||
      !IsCanonicalSignature(signature.global_signature)) {
    Failed(refused + signature_name +
           " holds a signature in a second, unreduced form (S not below the group order), "
           "which minisign refuses too");
  }
  // The signature's key id picks the key, so that receivers can hold the
  // old key and the new one while an operator moves from one to the other.
  const PublicKey* key = nullptr;
  std::string ids;
  // `ids` gathers the key ids for the message below, as in "A or B". If two keys share the id, the
  // later one is used. The id is not covered by either signature; it only selects the key, and a
  // wrong one makes the verification fail.
  for (const PublicKey& k : keys) {
    if (k.id == signature.id) key = &k;
    ids += (ids.empty() ? "" : " or ") + KeyIdText(k.id);
  }
  if (key == nullptr) {
    Failed(refused + "it was signed by another key (key id " + KeyIdText(signature.id) + ", not " +
           ids + ")");
  }
  if (!VerifyMessage(key->key, hash.data(), hash.size(), signature.signature)) {
    Failed(refused + "its bytes are not the ones that were signed");
  }
  // The global signature covers the package's signature as well as the comment, so a comment taken
  // from another package's signature does not pass here.
  const std::vector<uint8_t> global =
      GloballySigned(signature.signature, signature.trusted_comment);
  if (!VerifyMessage(key->key, global.data(), global.size(), signature.global_signature)) {
    Failed(refused + "the trusted comment of " + signature_name +
           " is not the one that was signed");
  }
  std::string signed_file;
  if (!Field(signature.trusted_comment, "file", &signed_file)) {
    Failed(refused + "the trusted comment names no file, so the signature may be another's");
  }
  // The comparison is with the bare file name, so a package that was renamed after signing is
  // refused.
  if (signed_file != file_name) {
    Failed(refused + "the signature is for another file, " + Printable(signed_file));
  }
  Verified verified;
  verified.trusted_comment = signature.trusted_comment;
  // Stays -1 when the comment has no usable time, and signed_at is then empty. That is no refusal
  // here; CheckFresh decides whether it matters.
  verified.timestamp = NumberField(signature.trusted_comment, "timestamp");
  if (verified.timestamp >= 0) verified.signed_at = TimeText(verified.timestamp);
  std::string server;
  if (Field(signature.trusted_comment, "server", &server)) verified.server = server;
  std::string expires_text;
  if (Field(signature.trusted_comment, "expires", &expires_text)) {
    const long long expires = NumberField(signature.trusted_comment, "expires");
    // An expiry that is present but unreadable is refused, not treated as absent. That is why
    // Field is asked first: NumberField gives -1 for both.
    if (expires < 0) Failed(refused + "its expiry, " + Printable(expires_text) + ", is no time");
    verified.expires_at = TimeText(expires);
    // The expiry second itself is already too late: with expires 1000, a clock at 999 passes and
    // one at 1000 does not.
    if (static_cast<long long>(now) >= expires) {
      Failed(refused + "it expired at " + verified.expires_at +
             (verified.signed_at.empty() ? "" : " (signed at " + verified.signed_at + ")"));
    }
  }
  return verified;
}

// With `copy` null the package is only checked. Otherwise `*copy` is set on success alone, to an
// open temporary file that holds the verified bytes, and the caller must close it.
Verified VerifyReceivedFile(const std::vector<fs::path>& key_paths, const fs::path& path,
                            const fs::path& signature, std::FILE** copy) {
  std::vector<PublicKey> keys;
  for (const fs::path& key_path : key_paths) keys.push_back(LoadPublicKey(key_path));
  // The suffix is added to the whole name, not put in place of the extension: a.pkg goes with
  // a.pkg.minisig.
  const fs::path signature_path =
      signature.empty() ? fs::path(PathText(path) + ".minisig") : signature;
  std::error_code error;
  // symlink_status looks at the link itself, so a dangling link counts as present and is turned
  // down later, when it is opened or read, and not reported as missing.
  if (!fs::exists(fs::symlink_status(path, error))) BadInput(PathText(path) + ": no such file");
  if (!fs::exists(fs::symlink_status(signature_path, error))) {
    Failed(PathText(path) + " is refused: it has no signature (" + PathText(signature_path) +
           " is missing)");
  }
  const std::string text =
      ReadSmallFile(signature_path, SmallFile::kSignature, kMaxSignatureFileSize);

  // One open, one read: the bytes hashed are the bytes kept.
  std::FILE* in = orvanel::fsbase::OpenFile(PathText(path).c_str(), "rb");
  if (in == nullptr)
    Failed("cannot open " + PathText(path) + ": " + orvanel::fsbase::LastErrorText());
  // Closes both files on every way out, including the exceptions below.
  struct Closer {
    std::FILE* f;
    ~Closer() {
      if (f != nullptr) std::fclose(f);
    }
  } close_in{in}, close_copy{nullptr};
  int64_t size = -1;
  if (std::fseek(in, 0, SEEK_END) == 0) size = orvanel::fsbase::Tell(in);
  if (size < 0 || !orvanel::fsbase::SeekTo(in, 0)) Failed("cannot read " + PathText(path));
  // Checked before the first byte is read, so an oversized file costs neither hashing time nor
  // space for the copy.
  if (static_cast<uint64_t>(size) > orvanel::fsbase::MaxPackageBytes()) {
    Failed(PathText(path.filename()) + " is refused: its " + std::to_string(size) +
           " bytes are more than a catalog's package can be (" +
           std::to_string(orvanel::fsbase::MaxPackageBytes()) + "); it was not read");
  }
  if (copy != nullptr) close_copy.f = PrivateTemporaryFile();
  Blake2b512Stream hash;
  std::vector<uint8_t> chunk(1 << 16);
  uint64_t left = static_cast<uint64_t>(size);
  // Reads exactly the size measured above: 150000 bytes go as 65536, 65536 and 18928. A file that
  // shrinks meanwhile fails at fread, and bytes appended later are neither hashed nor copied. An
  // empty file skips the loop.
  while (left > 0) {
    const size_t n = static_cast<size_t>(left < chunk.size() ? left : chunk.size());
    if (std::fread(chunk.data(), 1, n, in) != n) Failed("cannot read " + PathText(path));
    hash.Update(chunk.data(), n);
    if (close_copy.f != nullptr && std::fwrite(chunk.data(), 1, n, close_copy.f) != n) {
      Failed("cannot copy " + PathText(path) + " to a temporary file");
    }
    left -= n;
  }
  const Verified verified = VerifySignature(keys, hash.Final(), path.filename().string(), text,
                                            PathText(signature_path), std::time(nullptr));
  if (copy != nullptr) {
    // The flush brings out write errors that fwrite left in the buffer, and the seek lets the
    // caller read from the start.
    if (std::fflush(close_copy.f) != 0 || !orvanel::fsbase::SeekTo(close_copy.f, 0)) {
      Failed("cannot copy " + PathText(path) + " to a temporary file");
    }
    *copy = close_copy.f;
    // The caller owns the file now; without this, Closer would close it on return and the copy
    // would be gone.
    close_copy.f = nullptr;
  }
  return verified;
}

long long TimestampOf(const std::string& trusted_comment) {
  return NumberField(trusted_comment, "timestamp");
}

// Gives "" when the time cannot be converted; second 0 gives "1970-01-01 00:00:00 UTC".
std::string TimeText(long long seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts;
  if (!orvanel::fsbase::UniversalTime(t, &parts)) return "";
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) return "";
  return text;
}

std::string DescribeVerified(const Verified& verified) {
  std::string comment;
  size_t at = 0;
  for (;;) {
    size_t end = verified.trusted_comment.find('\t', at);
    // Printable is applied between the tabs, so that the separators themselves stay as they are.
    // For the last field `end` is npos, and substr cuts the oversized count to what is left.
    comment += Printable(verified.trusted_comment.substr(at, end - at));
    if (end == std::string::npos) break;
    comment += "\t";
    at = end + 1;
  }
  std::string text;
  if (!verified.signed_at.empty()) text += "Signed at: " + verified.signed_at + "\n";
  if (!verified.expires_at.empty()) text += "Expires at: " + verified.expires_at + "\n";
  text += "Trusted comment: " + comment + "\n";
  return text;
}

}  // namespace orvanel_cli
