/*
 * Packages a catalog, signs the result and publishes both. The key is loaded first, then bin/ is
 * made if absent and checked, and PackageCatalog runs in a scratch root filled with links to the
 * real tools and tables. Its three outputs are read into memory, and those same bytes are both
 * signed and published, so a signature matches the file beside it. Each file reaches its final
 * name by a rename of its own, after all the signing is done.
 */
#include "store/signed_package.h"

#include <ctime>
#include <string>
#include <system_error>
#include <vector>

#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "signing/key_files.h"
#include "signing/package_signature.h"
#include "store/catalog_package.h"

namespace orvanel_cli {

namespace {

// `from` reached from `to` without a copy where the file system allows.
void LinkOrCopy(const fs::path& from, const fs::path& to) {
  // Neither call replaces an existing `to`: the link fails on it, and so does a copy_file given no
  // options.
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (!error) return;
  fs::copy_file(from, to, error);
  if (error)
    Failed("cannot copy " + PathText(from) + " to " + PathText(to) + ": " + error.message());
}

// Every regular file directly in `from` (never what a link points to) in `to`.
void LinkFiles(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_directories(to, error);
  if (error) Failed("cannot make " + PathText(to) + ": " + error.message());
  // If the directory cannot be opened the iterator equals the end, so the body is skipped and the
  // check after the loop reports the error. Subdirectories are passed over along with links.
  for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
    if (entry.symlink_status().type() == fs::file_type::regular) {
      LinkOrCopy(entry.path(), to / entry.path().filename());
    }
  }
  if (error) Failed("cannot list " + PathText(from) + ": " + error.message());
}

// Writes `content` into `to` whole or not at all: staged beside it, forced
// to the device, renamed over it.
void Publish(const std::string& content, const fs::path& to, bool program) {
  // Staged in the target's own directory so that the rename stays within one file system;
  // "svclut.txt" is staged as ".svclut.txt.partial".
  fs::path staged = to.parent_path() / ("." + to.filename().string() + ".partial");
  std::error_code error;
  // Clears what an earlier run may have left under this name. The error is not checked, as there
  // is usually nothing to remove.
  fs::remove(staged, error);
  WriteNewFile(staged, content, false);
  try {
    // Done before the rename, so the program never stands at its final name without being
    // runnable.
    if (program) MakeRunnable(staged);
    RenameOver(staged, to);
  } catch (...) {
    // The error_code form does not throw, so the failure being handled is the one that is
    // rethrown.
    fs::remove(staged, error);
    throw;
  }
}

std::string Text(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void MakeDirs(const fs::path& dir) {
  std::error_code error;
  fs::create_directories(dir, error);
  if (error) Failed("cannot make " + PathText(dir) + ": " + error.message());
}

}  // namespace

Package PackageSigned(uint16_t server, const fs::path& db, const fs::path& catalog,
                      const fs::path& work, const fs::path& key_path, long long expires_after) {
  const SecretKey key = LoadSecretKey(key_path);
  std::error_code error;
  if (!fs::is_directory(db, error)) Failed(PathText(db) + ": no such directory");
  const fs::path root = db.parent_path();
  // Stays empty when bin/ is already there, which tells the caller that no tools were copied.
  fs::path tools_from;
  if (!fs::exists(root / "bin", error)) {
    MakeDirs(root / "bin");
    tools_from = CopyShippedTools(root / "bin");
  }
  for (const char* tool : {"pkzip.exe", "zip2exe.exe"}) {
    if (!fs::is_regular_file(root / "bin" / tool, error)) {
      Failed(PathText(root / "bin" / tool) + " is missing: the catalog root " + PathText(root) +
             " needs bin/pkzip.exe and bin/zip2exe.exe");
    }
  }

  const fs::path scratch = MakeUniqueDir(root, ".orvanel-signing-");
  RemovedOnInterrupt scratch_made(scratch, Made::kTree);
  // Destroyed before scratch_made, being declared after it, so that guard still exists while the
  // tree is removed.
  RemoveOnExit remove_scratch(scratch);
  LinkFiles(root / "bin", scratch / "bin");
  LinkFiles(db, scratch / db.filename());
  const Package made = PackageCatalog(server, scratch / db.filename(), scratch / "catalog", work);

  const std::string name = PackageName(server);
  const std::time_t now = std::time(nullptr);
  // Zero or less means no expiry. With now at 1000, an expires_after of 3600 gives 4600.
  const std::time_t expires = expires_after > 0 ? now + static_cast<std::time_t>(expires_after) : 0;
  const std::vector<uint8_t> program = ReadWholeFile(made.program);
  const std::vector<uint8_t> second = ReadWholeFile(made.second_copy);
  const std::vector<uint8_t> lookup = ReadWholeFile(made.lookup);
  const std::string program_signature = SignPackage(key, program, name, server, now, expires);
  // Equal bytes would be signed with the same name, server and times, so the one signature serves
  // both places.
  const std::string second_signature =
      second == program ? program_signature : SignPackage(key, second, name, server, now, expires);
  const std::string lookup_signature = SignPackage(key, lookup, "svclut.txt", server, now, expires);

  // Nothing in the published directories is touched above this point, so a packaging or signing
  // failure leaves them as they were.
  MakeDirs(root / "Catalog");
  MakeDirs(catalog);
  Publish(lookup_signature, root / "Catalog" / "svclut.txt.minisig", false);
  Publish(Text(lookup), root / "Catalog" / "svclut.txt", false);
  Publish(program_signature, root / "Catalog" / (name + ".minisig"), false);
  Publish(Text(program), root / "Catalog" / name, true);
  Publish(second_signature, catalog / (name + ".minisig"), false);
  Publish(Text(second), catalog / name, true);
  // These paths name the published files, since those in `made` lie in the scratch tree that is
  // removed on return.
  return {root / "Catalog" / name, root / "Catalog" / "svclut.txt", catalog / name, tools_from};
}

}  // namespace orvanel_cli
