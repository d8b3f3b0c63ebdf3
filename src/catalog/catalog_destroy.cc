// Removing a catalog's tables from disk.

#include <string>

#include "catalog/catalog_layout.h"
#include "catalog/catalog_state.h"
#include "orvanel/CXCatalog.h"
#include "platform/env.h"
#include "platform/system_error.h"
#include "xbase/table_lock.h"
#include "xbase/table_store.h"

namespace {

// Whether the table object is on the files named `name`: those OpenCatalog
// opened, unless CreateCatalog has put the object elsewhere since.
bool HoldsFiles(const std::string& created, const std::string& name) {
  if (created.empty()) return true;
  orvanel::Env* env = orvanel::Env::Current();
  std::string absolute;
  if (env->AbsolutePath(name.c_str(), &absolute).ok() && absolute == created) return true;
  bool same = false;
  return env->SameFile((created + ".dbf").c_str(), (name + ".dbf").c_str(), &same).ok() && same;
}

// True when the file is gone: removed now, or never there.
bool Remove(const std::string& path) {
  const unsigned long code = orvanel::Env::Current()->RemoveFile(path.c_str()).code();
  return code == 0 || code == orvanel::system_error::kFileNotFound ||
         code == orvanel::system_error::kPathNotFound;
}

}  // namespace

unsigned long CXCatalog::DestroyCatalog() {
  // By the names OpenCatalog recorded: the catalog that was opened from the
  // catalog path, never the tables packaging takes from the database path.
  bool all_gone = true;
  for (orvanel::CatalogTable which : orvanel::kDestroyOrder) {
    orvanel::CatalogTableState& t = (*m_pState)[which];
    if (t.name.empty()) continue;
    // Files this object holds open would not go on Windows, and on posix
    // would go from under it: its own table is closed first. A table it
    // holds elsewhere (created since) is left open.
    if (HoldsFiles(t.created, t.name)) t.table->CloseTable();
    // A table another program is writing is left to it: unlinked under it,
    // its commits would go on succeeding into files that no longer exist.
    bool in_use = false;
    if (orvanel::TableInUse(t.name.c_str(), &in_use).ok() && in_use) {
      all_gone = false;
      continue;
    }
    // Both files are tried, whatever became of the first.
    const bool data_gone = Remove(t.name + ".dbf");
    const bool index_gone = Remove(t.name + ".cdx");
    all_gone = all_gone && data_gone && index_gone;
  }
  return all_gone ? 1 : 0;
}
