#include "store/catalog_install.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/failure.h"
#include "base/host.h"
#include "base/paths.h"
#include "base/printable.h"
#include "fsbase/catalog_files.h"
#include "fsbase/commit_mark.h"
#include "fsbase/interrupt.h"
#include "fsbase/safe_dir.h"
#include "fsbase/table_claim.h"
#include "store/catalog_store.h"
#include "store/replacement.h"

namespace orvanel_cli {

namespace {

namespace fsbase = orvanel::fsbase;
using orvanel::fsbase::Dir;
using orvanel::fsbase::EntryKind;
using orvanel::fsbase::TableClaim;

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

// The regular files of a directory, read through its handle.
std::vector<std::string> RegularFiles(const Dir& dir) {
  struct Found {
    const Dir* dir;
    std::vector<std::string> names;
    static void Take(void* context, const char* name) {
      Found* f = static_cast<Found*>(context);
      if (f->dir->KindOf(name) == EntryKind::kFile) f->names.push_back(name);
    }
  } found{&dir, {}};
  if (!dir.List(&Found::Take, &found)) {
    Failed(std::string("cannot read ") + dir.path() + ": " + std::strerror(errno));
  }
  std::sort(found.names.begin(), found.names.end());
  return found.names;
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
  // db and fresh are held by the caller; fresh (named fresh_name in db)
  // is reached only through its handle.
  Swap(const fs::path& db, const Dir& db_dir, const Dir& fresh, const std::string& fresh_name)
      : db_path_(db), db_(db_dir), fresh_(fresh), fresh_name_(fresh_name) {
    for (const std::string& name : RegularFiles(fresh)) {
      files_.emplace_back(new Swapped);
      files_.back()->name = name;
    }
  }

  void Run() {
    for (auto& f : files_) Claim(*f);
    // From here on an interruption is finished forward: the mark, whole
    // and on the disk before the first rename, names every move
    // (fsbase/settle.h), and is held until the last rename is done.
    if (!WriteMark()) Failed("cannot write in " + PathText(db_path_) + ": " + ErrnoText(errno));
    // An end asked for from outside (interrupts are held) undoes the lot,
    // up to the last rename.
    for (size_t i = 0; i < files_.size(); ++i) {
      if (Interrupted()) StopAt(*files_[i]);
      if (!Commit(*files_[i])) Fail(*files_[i]);
      if (i == 0) orvanel::fsbase::StopForTest("create-renamed");
    }
    if (!files_.empty() && Interrupted()) StopAt(*files_.back());
    for (auto& f : files_) {
      if (f->had_old) db_.Remove(f->kept);
      f->new_claim.Release();
      f->old_claim.Release();
    }
    orvanel::fsbase::RemoveHeldMark(db_, &marker_, marker_.name());
  }

 private:
  bool WriteMark() {
    orvanel::fsbase::CommitMark mark;
    for (auto& f : files_) {
      const char* name = f->name.c_str();
      uint64_t size = 0;
      uint32_t crc = 0;
      if (!fresh_.Checksum(name, &size, &crc)) return false;
      if (db_.KindOf(name) != EntryKind::kMissing) {
        db_.FreshName("old", f->kept, sizeof f->kept, name);
      }
      const std::string staged = fresh_name_ + "/" + f->name;
      if (!mark.Add(staged.c_str(), name, f->kept[0] != '\0' ? f->kept : nullptr, size, crc)) {
        errno = ENOMEM;
        return false;
      }
    }
    return fresh_.Sync() && db_.CreateFresh("commit", &marker_) && mark.WriteTo(&marker_) &&
           db_.Sync();
  }

  void Claim(Swapped& f) {
    if (!orvanel::fsbase::IsTableFileName(f.name.c_str())) return;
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
    if (fsbase::OpenFilesKeepTheirNames()) {
      // Neither file could be renamed while open: both are let go at the
      // last moment.
      f.new_claim.Release();
      f.old_claim.Release();
    }
    if (kind != EntryKind::kMissing) {
      if (f.kept[0] == '\0') db_.FreshName("old", f.kept, sizeof f.kept, name);
      f.had_old = true;
      // A second link keeps the name filled while the new file is renamed
      // over it; where open files keep their names, the old file is moved
      // aside instead.
      if (!fsbase::OpenFilesKeepTheirNames()) f.linked = db_.Link(name, f.kept);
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

  [[noreturn]] void StopAt(const Swapped& at) {
    errno = EINTR;
    Fail(at);
  }

  [[noreturn]] void Fail(const Swapped& failed) {
    const std::string why = ErrnoText(errno);
    // Undone backward, under the mark renamed to say so, should this be
    // interrupted too.
    char rollback[320] = {};
    orvanel::fsbase::TurnToRollback(db_, &marker_, rollback, sizeof rollback);
    bool all_back = true;
    for (auto it = files_.rbegin(); it != files_.rend(); ++it) {
      Swapped& f = **it;
      if (f.renamed || f.had_old) {
        PutBack(f);
        all_back = all_back && db_.KindOf(f.kept) == EntryKind::kMissing;
      }
    }
    if (all_back) {
      orvanel::fsbase::RemoveHeldMark(db_, &marker_,
                                      rollback[0] != '\0' ? rollback : marker_.name());
    }
    marker_.Close();
    Failed("cannot replace " + PathText(db_path_ / failed.name) + ": " + why +
           (all_back ? "; every file was left as it was"
                     : "; some old files are kept under names beginning \".orvanel-old-\""));
  }

  fs::path db_path_;
  const Dir& db_;
  const Dir& fresh_;
  std::string fresh_name_;
  orvanel::fsbase::FreshFile marker_;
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

// The directory a catalog is built in: made inside the database path
// under a name nobody can guess and readable by its owner alone, held
// while the catalog is built (so a live build is never taken for a killed
// one's scratch), and entered and emptied only through its handle, so that
// a directory or a link swapped in at its name is never written. Removed
// with what it holds when it goes.
class Staging {
 public:
  explicit Staging(const Dir& db) : db_(db) {
    if (!fresh_.CreateFreshBelow(db, "new", name_, sizeof name_)) {
      Failed(std::string("cannot create a directory in ") + db.path() + ": " + ErrnoText(errno));
    }
  }
  ~Staging() {
    struct Each {
      const Dir* dir;
      static void Remove(void* context, const char* name) {
        static_cast<Each*>(context)->dir->Remove(name);
      }
    } each{&fresh_};
    fresh_.List(&Each::Remove, &each);
    // The name goes only while it still leads to this directory.
    orvanel::fsbase::EntryFacts self, there;
    const bool same = fresh_.InspectSelf(&self) && db_.Inspect(name_, &there) &&
                      there.kind == EntryKind::kDirectory && self.device == there.device &&
                      self.file == there.file;
    fresh_.Close();
    if (same) db_.RemoveSubdirectory(name_);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  const Dir& fresh() const { return fresh_; }
  std::string name() const { return name_; }

 private:
  const Dir& db_;
  Dir fresh_;
  char name_[64] = {};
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
  // Ended from outside (base/host.h), the staging directory goes, and db when
  // it was made for it.
  MadeDirs made(MissingDirs(db));
  RemovedOnInterrupt db_made(exists ? fs::path() : db, Made::kEmptyDir);
  fs::create_directory(db, error);
  if (error) Failed("cannot make " + PathText(db) + ": " + error.message());
  // What an interrupted replacement left is settled first, by the rule
  // repair follows, or nothing is created.
  if (exists) {
    std::vector<std::string> left;
    for (const std::string& line : SettleLeftovers(db, "create", false, &left)) {
      std::fprintf(stderr, "orvanel create: settled what an interrupted replacement left: %s\n",
                   PrintableText(line).c_str());
    }
    for (const std::string& line : left) {
      std::fprintf(stderr, "orvanel create: warning: %s\n", PrintableText(line).c_str());
    }
  }
  Dir db_dir;
  if (!db_dir.OpenNamed(PathText(db).c_str())) {
    Failed("cannot open " + PathText(db) + ": " + ErrnoText(errno));
  }
  Staging staging(db_dir);
  RemovedOnInterrupt fresh_made(db / staging.name(), Made::kTree);
  {
    CurrentDirectory current;
    if (!staging.fresh().Enter()) {
      Failed("cannot enter " + PathText(db / staging.name()) + ": " + ErrnoText(errno));
    }
    BuildCatalogHere(catalog, db / staging.name());
  }
  orvanel::fsbase::StopForTest("create-built");
  {
    InterruptsHeld held;
    Swap(db, db_dir, staging.fresh(), staging.name()).Run();
  }
  made.Release();
}

}  // namespace orvanel_cli
