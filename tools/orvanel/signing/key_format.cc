/*
 * Turns minisign key and signature texts into structs and back. The Parse functions split the text
 * into lines, decode the base64 into buffers of fixed size, check the algorithm bytes and copy the
 * fields out by offset; the Format functions fill the same offsets, so both sides must change
 * together. KindOfKeyFile is a first look that lets a caller name a wrong kind of file before
 * parsing it. Where a secret key may be present, the split lines are held in WipedLines and the
 * decoded bytes in a Secret.
 */
#include "signing/key_format.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "signing/base64.h"

namespace orvanel_cli {

namespace {

const char kUntrusted[] = "untrusted comment: ";
const char kTrusted[] = "trusted comment: ";
const char kSecretKeyComment[] = "untrusted comment: minisign encrypted secret key";

constexpr size_t kPublicKeyBytes = 2 + 8 + 32;
constexpr size_t kSignatureBytes = 2 + 8 + 64;
// "Ed", KDF, "B2", salt, two limits, then id, key and checksum.
constexpr size_t kSecretHeader = 2 + 2 + 2 + 32 + 8 + 8;
// 54 + 8 + 64 + 32 = 158 bytes: the id starts at offset 54, the key at 62 and the checksum at 126.
constexpr size_t kSecretKeyBytes = kSecretHeader + 8 + kSecretKeySize + kChecksumSize;

// The first `count` lines of `text`, each without its "\n" or "\r\n"; the
// last may lack its line end. False when there are fewer.
bool FirstLines(const std::string& text, size_t count, std::vector<std::string>* lines) {
  size_t at = 0;
  // `lines` must come in empty, and text after the last wanted line is ignored. With count 2,
  // "a\r\nb" stores "a", moves to offset 3 and stores "b"; "a\n" yields a single line, so the
  // result is false.
  while (lines->size() < count && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    lines->push_back(text.substr(at, stop - at));
    at = end + 1;
  }
  return lines->size() == count;
}

// A text shorter than the prefix compares unequal, so callers need no length check.
bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Wipes the lines of a secret text when they go.
struct WipedLines {
  std::vector<std::string> lines;
  ~WipedLines() {
    for (std::string& line : lines) Wipe(&line[0], line.size());
  }
};

}  // namespace

std::string KeyIdText(const KeyId& id) {
  uint64_t value = 0;
  // Goes from the last byte down so that the first ends up lowest: 34 12 followed by six zero
  // bytes gives "1234". At most 16 digits come out, which fit in `text`.
  for (size_t i = id.size(); i-- > 0;) value = (value << 8) | id[i];
  char text[24];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
  return text;
}

KeyFileKind KindOfKeyFile(const std::string& text) {
  WipedLines lines;
  if (!FirstLines(text, 2, &lines.lines) || !StartsWith(lines.lines[0], kUntrusted)) {
    return KeyFileKind::kUnknown;
  }
  // Sized for the largest of the three kinds, and a Secret because the line may turn out to be a
  // secret key.
  Secret bytes(kSecretKeyBytes);
  if (Base64DecodeExactly(lines.lines[1], bytes.data(), kPublicKeyBytes)) {
    return KeyFileKind::kPublicKey;
  }
  if (Base64DecodeExactly(lines.lines[1], bytes.data(), kSecretKeyBytes)) {
    return KeyFileKind::kSecretKey;
  }
  if (Base64DecodeExactly(lines.lines[1], bytes.data(), kSignatureBytes)) {
    return KeyFileKind::kSignature;
  }
  return KeyFileKind::kUnknown;
}

std::string ParsePublicKey(const std::string& text, PublicKey* key) {
  std::vector<std::string> lines;
  if (!FirstLines(text, 2, &lines) || !StartsWith(lines[0], kUntrusted)) {
    return "is not a minisign public key (an untrusted comment line, then the key line)";
  }
  uint8_t bytes[kPublicKeyBytes];
  if (!Base64DecodeExactly(lines[1], bytes, sizeof bytes)) {
    return "is not a minisign public key: its key line is not the base64 of 42 bytes";
  }
  if (bytes[0] != 'E' || bytes[1] != 'd') {
    return "holds a public key of another algorithm than Ed25519";
  }
  std::memcpy(key->id.data(), bytes + 2, 8);
  std::memcpy(key->key.data(), bytes + 10, 32);
  return "";
}

std::string ParseSignature(const std::string& text, SignatureFile* signature) {
  std::vector<std::string> lines;
  if (!FirstLines(text, 4, &lines) || !StartsWith(lines[0], kUntrusted) ||
      !StartsWith(lines[2], kTrusted)) {
    return "is not a minisign signature (an untrusted comment, the signature, a trusted "
           "comment and its global signature)";
  }
  uint8_t bytes[kSignatureBytes];
  if (!Base64DecodeExactly(lines[1], bytes, sizeof bytes)) {
    return "is not a minisign signature: its signature line is not the base64 of 74 bytes";
  }
  // The case of the second letter alone tells the two modes apart. This one gets its own message
  // so that the user learns which way of signing to change.
  if (bytes[0] == 'E' && bytes[1] == 'd') {
    return "is a legacy signature over the whole file (minisign -l); only prehashed signatures "
           "are accepted, since the cryptographic library fails on large files signed that way";
  }
  if (bytes[0] != 'E' || bytes[1] != 'D') {
    return "is a signature of another algorithm than prehashed Ed25519";
  }
  // FirstLines has already dropped the line end, so this is exactly the text that the global
  // signature covers.
  std::string comment = lines[2].substr(std::strlen(kTrusted));
  if (comment.size() > kMaxTrustedCommentSize) return "has a trusted comment that is too long";
  if (!Base64DecodeExactly(lines[3], signature->global_signature.data(), 64)) {
    return "is not a minisign signature: its global signature is not the base64 of 64 bytes";
  }
  // The id, signature and comment are stored only here, after the last check has passed.
  std::memcpy(signature->id.data(), bytes + 2, 8);
  std::memcpy(signature->signature.data(), bytes + 10, 64);
  signature->trusted_comment = comment;
  return "";
}

std::string ParseSecretKey(const std::string& text, ChecksumCheck checksum, SecretKey* key) {
  WipedLines lines;
  if (!FirstLines(text, 2, &lines.lines) || !StartsWith(lines.lines[0], kUntrusted)) {
    return "is not a minisign secret key (an untrusted comment line, then the key line)";
  }
  Secret bytes(kSecretKeyBytes);
  if (!Base64DecodeExactly(lines.lines[1], bytes.data(), bytes.size())) {
    return "is not a minisign secret key: its key line is not the base64 of 158 bytes";
  }
  const uint8_t* b = bytes.data();
  if (b[0] != 'E' || b[1] != 'd') return "holds a secret key of another algorithm than Ed25519";
  // Must come before the checksum test: in an encrypted key the id, key and checksum are not
  // readable yet, and comparing them would report damage instead of a password.
  if (b[2] == 'S' && b[3] == 'c') {
    return "is encrypted with a password, which orvanel does not ask for: make the key with "
           "'minisign -G -W' (no password) or 'orvanel keygen'";
  }
  if (b[2] != 0 || b[3] != 0) return "names a key derivation minisign does not know";
  if (b[4] != 'B' || b[5] != '2') return "names a checksum minisign does not know";
  std::memcpy(key->id.data(), b + kSecretHeader, 8);
  // The salt and limits, bytes 6 to 53, are passed over: they only matter to a key derivation, and
  // none is used here.
  key->key = Secret(kSecretKeySize);
  std::memcpy(key->key.data(), b + kSecretHeader + 8, kSecretKeySize);
  const uint8_t* sum = b + kSecretHeader + 8 + kSecretKeySize;
  bool zero = true;
  for (size_t i = 0; i < kChecksumSize; ++i) zero = zero && sum[i] == 0;
  // minisign -W writes no checksum and never checks one; a checksum that
  // is there must hold.
  if (!zero) {
    Secret covered = ChecksummedBytes(key->id, key->key);
    if (!checksum(covered.data(), covered.size(), sum)) {
      // The key was already copied out above, so it is cleared to keep a caller from using it
      // after the refusal.
      key->key.Clear();
      return "is damaged: its checksum does not match the key";
    }
  }
  return "";
}

// ParseSecretKey checks the checksum over these 74 bytes. Another order or length would make it
// refuse existing keys that carry a checksum.
Secret ChecksummedBytes(const KeyId& id, const Secret& key) {
  Secret covered(2 + 8 + kSecretKeySize);
  covered.data()[0] = 'E';
  covered.data()[1] = 'd';
  std::memcpy(covered.data() + 2, id.data(), 8);
  std::memcpy(covered.data() + 10, key.data(), kSecretKeySize);
  return covered;
}

std::string FormatPublicKey(const PublicKey& key) {
  uint8_t bytes[kPublicKeyBytes] = {'E', 'd'};
  std::memcpy(bytes + 2, key.id.data(), 8);
  std::memcpy(bytes + 10, key.key.data(), 32);
  return std::string(kUntrusted) + "minisign public key " + KeyIdText(key.id) + "\n" +
         Base64Encode(bytes, sizeof bytes) + "\n";
}

std::string FormatSecretKey(const SecretKey& key, const uint8_t* checksum) {
  Secret bytes(kSecretKeyBytes);
  uint8_t* b = bytes.data();
  // The KDF bytes, salt and limits are not set here and keep what Secret starts with;
  // ParseSecretKey takes the key only when bytes 2 and 3 are zero.
  b[0] = 'E';
  b[1] = 'd';
  b[4] = 'B';
  b[5] = '2';
  std::memcpy(b + kSecretHeader, key.id.data(), 8);
  std::memcpy(b + kSecretHeader + 8, key.key.data(), kSecretKeySize);
  std::memcpy(b + kSecretHeader + 8 + kSecretKeySize, checksum, kChecksumSize);
  std::string text;
  // Reserves the whole text at once (158 bytes make 212 base64 characters), since a string that
  // grows leaves copies of the key in freed memory.
  text.reserve(sizeof kSecretKeyComment + 1 + (kSecretKeyBytes + 2) / 3 * 4 + 1);
  text += kSecretKeyComment;
  text += '\n';
  std::string line = Base64Encode(b, bytes.size());
  text += line;
  text += '\n';
  // `text` holds the key line by now; this second copy must not outlive the call.
  Wipe(&line[0], line.size());
  return text;
}

// Neither comment may hold a line end, because ParseSignature finds the parts by their line. The
// trusted comment is written byte for byte as signed, or its global signature would no longer
// hold.
std::string FormatSignature(const std::string& untrusted_comment, const SignatureFile& signature) {
  uint8_t bytes[kSignatureBytes] = {'E', 'D'};
  std::memcpy(bytes + 2, signature.id.data(), 8);
  std::memcpy(bytes + 10, signature.signature.data(), 64);
  return std::string(kUntrusted) + untrusted_comment + "\n" + Base64Encode(bytes, sizeof bytes) +
         "\n" + kTrusted + signature.trusted_comment + "\n" +
         Base64Encode(signature.global_signature.data(), 64) + "\n";
}

}  // namespace orvanel_cli
