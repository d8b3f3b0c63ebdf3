#include "catalog_install.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "catalog_store.h"
#include "failure.h"
#include "paths.h"
#include "printable.h"
#include "zipfmt/safe_dir.h"
#include "zipfmt/table_claim.h"

namespace orvanel_cli {

namespace {

using orvanel::zip::Dir;
using orvanel::zip::EntryKind;
using orvanel::zip::TableClaim;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsCatalogFile(const std::string& name) {
  std::string upper = Upper(name);
  if (upper == "SVCLUT.TXT") return true;
  if (upper.size() < 8) return false;
  std::string prefix = upper.substr(0, 4);
  std::string extension = upper.substr(upper.size() - 4);
  bool table = prefix == "CAT_" || prefix == "SVC_" || prefix == "BRDC" || prefix == "DPAT";
  return table && (extension == ".DBF" || extension == ".CDX");
}

std::vector<std::string> RegularFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ErrnoText(int why) { return std::error_code(why, std::generic_category()).message(); }

// One file of the new catalog on its way into the database path: the
// writer's signals on the old table and on the new one, and the old file's
// second name while the swap is under way.
struct Swapped {
  std::string name;
  TableClaim old_claim, new_claim;
  char kept[320] = {};
  bool had_old = false, linked = false, renamed = false;
};

// Moves every file of `fresh` into `db` whole or not at all: each old file
// keeps a second name until the last rename has succeeded, and any failure
// puts every old file back. Whoever replaces a table is its writer: each
// old table and each new one is held under the writer's signals first, and
// a table another program holds refuses the lot.
class Swap {
 public:
  Swap(const fs::path& db, const fs::path& fresh) : db_path_(db) {
    if (!db_.OpenNamed(PathText(db).c_str())) {
      Failed("cannot open " + PathText(db) + ": " + ErrnoText(errno));
    }
    // The scratch directory was made a moment ago inside db: it is entered
    // as any name below db is, never through a link.
    if (!fresh_.OpenBelow(db_, fresh.filename().string().c_str(),
                          fresh.filename().string().size(), false, nullptr)) {
      Failed("cannot open " + PathText(fresh) + ": " + ErrnoText(errno));
    }
    for (const std::string& name : RegularFiles(fresh)) {
      files_.emplace_back(new Swapped);
      files_.back()->name = name;
    }
  }

  void Run() {
    for (auto& f : files_) Claim(*f);
    // From here on an interruption is finished forward (replacement.h).
    if (!db_.CreateFresh("commit", &marker_) || !marker_.Sync() || !marker_.Close()) {
      Failed("cannot write in " + PathText(db_path_) + ": " + ErrnoText(errno));
    }
    for (size_t i = 0; i < files_.size(); ++i) {
      if (!Commit(*files_[i])) Fail(*files_[i]);
    }
    for (auto& f : files_) {
      if (f->had_old) db_.Remove(f->kept);
      f->new_claim.Release();
      f->old_claim.Release();
    }
    db_.Remove(marker_.name());
  }

 private:
  void Claim(Swapped& f) {
    if (!orvanel::zip::IsTableFileName(f.name.c_str())) return;
    const std::string where = PathText(db_path_ / f.name);
    switch (f.old_claim.Claim(db_, f.name.c_str())) {
      case TableClaim::Result::kClaimed:
      case TableClaim::Result::kMissing:
        break;
      case TableClaim::Result::kInUse:
        Failed("refusing to replace " + where + ": in use by another program; nothing was changed");
      case TableClaim::Result::kRefused:
        Failed("refusing to replace " + where + ": it cannot be opened for writing: " +
               (errno == ELOOP ? std::string("it is a link") : ErrnoText(errno)) +
               "; nothing was changed");
    }
    if (f.new_claim.Claim(fresh_, f.name.c_str()) != TableClaim::Result::kClaimed) {
      Failed("cannot take the writer's locks on the new " + f.name + "; nothing was changed");
    }
  }

  bool Commit(Swapped& f) {
    const char* name = f.name.c_str();
    const EntryKind kind = db_.KindOf(name);
    if (kind == EntryKind::kDirectory) {
      errno = EISDIR;
      return false;
    }
#ifdef _WIN32
    // Windows renames no file that is open without sharing deletion, ours
    // included: both are let go at the last moment.
    f.new_claim.Release();
    f.old_claim.Release();
#endif
    if (kind != EntryKind::kMissing) {
      db_.FreshName("old", f.kept, sizeof f.kept, name);
      f.had_old = true;
#ifndef _WIN32
      f.linked = db_.Link(name, f.kept);
#endif
      if (!f.linked && !db_.Rename(name, f.kept)) {
        f.had_old = false;
        return false;
      }
    }
    if (!db_.RenameFrom(fresh_, name, name)) {
      const int why = errno;
      PutBack(f);
      errno = why;
      return false;
    }
    f.renamed = true;
    return true;
  }

  void PutBack(Swapped& f) {
    const char* name = f.name.c_str();
    if (!f.had_old) {
      if (f.renamed) db_.Remove(name);
    } else if (f.linked && !f.renamed) {
      db_.Remove(f.kept);
    } else {
      db_.Rename(f.kept, name);
    }
    f.had_old = f.renamed = false;
  }

  [[noreturn]] void Fail(const Swapped& failed) {
    const std::string why = ErrnoText(errno);
    // Undone backward, under a marker that says so, should this be
    // interrupted too.
    orvanel::zip::FreshFile rollback;
    if (db_.CreateFresh("rollback", &rollback)) rollback.Sync();
    rollback.Close();
    db_.Remove(marker_.name());
    bool all_back = true;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      Swapped& f = **it;
      if (f.renamed || f.had_old) {
        PutBack(f);
        all_back = all_back && db_.KindOf(f.kept) == EntryKind::kMissing;
      }
    }
    if (all_back && rollback.name()[0] != '\0') db_.Remove(rollback.name());
    Failed("cannot replace " + PathText(db_path_ / failed.name) + ": " + why +
           (all_back ? "; every file was left as it was"
                     : "; some old files are kept under names beginning \".orvanel-old-\""));
  }

  fs::path db_path_;
  Dir db_, fresh_;
  orvanel::zip::FreshFile marker_;
  std::vector<std::unique_ptr<Swapped>> files_;
};

// The directories of `db` that are missing, outermost first.
std::vector<fs::path> MissingDirs(const fs::path& db) {
  std::vector<fs::path> missing;
  std::error_code error;
  for (fs::path p = db; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    missing.insert(missing.begin(), p);
    if (p == p.parent_path()) break;
  }
  return missing;
}

// Removes, innermost first, the directories made for a command that
// failed, unless released.
class MadeDirs {
 public:
  explicit MadeDirs(std::vector<fs::path> dirs) : dirs_(std::move(dirs)) {}
  ~MadeDirs() {
    for (auto it = dirs_.rbegin(); it != dirs_.rend(); ++it) {
      std::error_code error;
      fs::remove(*it, error);
    }
  }
  void Release() { dirs_.clear(); }

 private:
  std::vector<fs::path> dirs_;
};

}  // namespace

std::vector<std::string> CatalogFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    if (IsCatalogFile(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void InstallCatalog(const Catalog& catalog, const fs::path& db, bool replace) {
  std::error_code error;
  bool exists = fs::exists(db, error);
  if (exists && !fs::is_directory(db, error)) BadInput(PathText(db) + ": not a directory");
  std::vector<std::string> old = exists ? CatalogFiles(db) : std::vector<std::string>();
  // A lookup file alone is no catalog: it is replaced like the rest.
  std::vector<std::string> tables;
  for (const std::string& name : old) {
    if (Upper(name) != "SVCLUT.TXT") tables.push_back(name);
  }
  if (!tables.empty() && !replace) {
    Failed(PathText(db) + " already holds a catalog (" + PrintableText(tables.front()) +
           (tables.size() > 1 ? " and " + std::to_string(tables.size() - 1) + " more files" : "") +
           "); give --force to replace it");
  }
  // The catalog is staged inside db itself: on its file system, whatever
  // is mounted where, and in a directory of its own, so that no reader
  // takes a half-made table for the catalog.
  fs::path parent = db.parent_path();
  if (!exists && !fs::is_directory(parent, error)) {
    Failed(PathText(db) + ": its parent directory " + PathText(parent) + " does not exist");
  }
  MadeDirs made(MissingDirs(db));
  fs::create_directory(db, error);
  if (error) Failed("cannot make " + PathText(db) + ": " + error.message());
  fs::path fresh = MakeUniqueDir(db, ".orvanel-new-");
  fs::permissions(fresh, fs::perms::owner_all, error);
  RemoveOnExit remove_fresh(fresh);
  BuildCatalog(catalog, fresh);
  Swap(db, fresh).Run();
  made.Release();
}

}  // namespace orvanel_cli
