#include "catalog_install.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "catalog_store.h"
#include "failure.h"
#include "paths.h"

namespace orvanel_cli {

namespace {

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

// Moves files between two directories, and can move them all back.
class Moves {
 public:
  bool Move(const fs::path& from, const fs::path& to, const std::string& name) {
    std::error_code error;
    fs::rename(from / name, to / name, error);
    if (error) {
      error_ =
          "cannot move " + PathText(from / name) + " to " + PathText(to) + ": " + error.message();
      return false;
    }
    done_.push_back({from, to, name});
    return true;
  }
  // Undoes every move, last first. False when one could not be undone.
  bool Undo() {
    bool all = true;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      std::error_code error;
      fs::rename(it->to / it->name, it->from / it->name, error);
      all = all && !error;
    }
    done_.clear();
    return all;
  }
  const std::string& error() const { return error_; }

 private:
  struct Done {
    fs::path from, to;
    std::string name;
  };
  std::vector<Done> done_;
  std::string error_;
};

std::vector<std::string> RegularFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  return names;
}

// Swaps the old catalog files of `db` for the new ones in `fresh`, keeping
// the old ones in a directory beside `db` until the swap is complete.
void Swap(const fs::path& fresh, const fs::path& db, const std::vector<std::string>& old) {
  fs::path kept = MakeUniqueDir(db.parent_path(), "." + db.filename().string() + ".old-");
  Moves out, in;
  bool ok = true;
  for (const std::string& name : old) ok = ok && out.Move(db, kept, name);
  if (ok) {
    for (const std::string& name : RegularFiles(fresh)) ok = ok && in.Move(fresh, db, name);
  }
  if (!ok) {
    std::string why = !out.error().empty() ? out.error() : in.error();
    if (!in.Undo() || !out.Undo()) {
      Failed(why + "; the previous catalog is kept in " + PathText(kept));
    }
    std::error_code error;
    fs::remove_all(kept, error);
    Failed(why);
  }
  std::error_code error;
  fs::remove_all(kept, error);
}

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
  fs::path parent = db.parent_path();
  if (!fs::is_directory(parent, error)) {
    Failed(PathText(db) + ": its parent directory " + PathText(parent) + " does not exist");
  }
  std::vector<std::string> old = exists ? CatalogFiles(db) : std::vector<std::string>();
  // A lookup file alone is no catalog: it is replaced like the rest.
  std::vector<std::string> tables;
  for (const std::string& name : old) {
    if (Upper(name) != "SVCLUT.TXT") tables.push_back(name);
  }
  if (!tables.empty() && !replace) {
    Failed(PathText(db) + " already holds a catalog (" + tables.front() +
           (tables.size() > 1 ? " and " + std::to_string(tables.size() - 1) + " more files" : "") +
           "); give --force to replace it");
  }
  fs::path fresh = MakeUniqueDir(parent, "." + db.filename().string() + ".new-");
  RemoveOnExit remove_fresh(fresh);
  BuildCatalog(catalog, fresh);
  if (!exists) {
    fs::rename(fresh, db, error);
    if (error) Failed("cannot move the new catalog to " + PathText(db) + ": " + error.message());
    remove_fresh.Release();
    return;
  }
  Swap(fresh, db, old);
}

}  // namespace orvanel_cli
