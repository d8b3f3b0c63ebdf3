// The key and signature files on disk: small files read whole, with the
// checks their kind needs, and new files made without following or
// replacing anything already there. One half for posix, one for Windows.
//
// A secret key file must be the owner's alone: on posix one that belongs to
// another user, or that its group or others may read, write or run, is
// refused, as ssh refuses such a key.
// On Windows keygen makes the file with an ACL that grants its owner alone
// any access; reading checks the file's kind and size only, since what an
// ACL allows depends on groups and inheritance that a reader of the file
// cannot judge.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FILES_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FILES_H_

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace orvanel_cli {

enum class SmallFile {
  kPublicKey,
  kSecretKey,  // refused unless private to its owner (posix)
  kSignature,  // refused when it is a link: it came over the broadcast
  kRecord,     // a receiver's own record beside its catalog: a link is refused
};

// The whole file, at most `limit` bytes. A missing file is bad input (exit
// 2); any other refusal is a Failure (exit 1) naming the file. For a
// secret key the result is secret: the caller wipes it; and whether the
// file is its owner's alone is not judged here but said in `not_private`
// ("" when it is), so that the caller can first tell whether the file holds
// a secret key at all.
std::string ReadSmallFile(const std::filesystem::path& path, SmallFile kind, size_t limit,
                          std::string* not_private = nullptr);

// Makes `path`, which must not exist (nor be a link), with `content`: for
// a secret, readable and writable by its owner only. Forced to the device
// before it returns. A Failure (exit 1), with nothing left, when it cannot.
void WriteNewFile(const std::filesystem::path& path, const std::string& content, bool secret);

// A new file no other process can open or name, removed by the system
// when it is closed (or the process ends): a received package's private
// copy. A Failure when none can be made.
std::FILE* PrivateTemporaryFile();

// Renames `from` over `to` in one step.
void RenameOver(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_KEY_FILES_H_
