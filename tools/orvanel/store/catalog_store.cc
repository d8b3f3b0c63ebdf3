#include "store/catalog_store.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/failure.h"
#include "base/paths.h"
#include "fsbase/safe_dir.h"
#include "io/code_page.h"
#include "model/record_fields.h"
#include "orvanel/Orvanel.h"
#include "orvanel/maintenance.h"
#include "store/catalog_check.h"

namespace orvanel_cli {

namespace {

[[noreturn]] void CannotAdd(const char* table, size_t index, unsigned id, const fs::path& dir,
                            const std::string& detail) {
  Failed("cannot add " + RecordName(table, index, id) + " to the catalog in " + PathText(dir) +
         (detail.empty() ? "" : ": " + detail));
}

// A value of the description as the tables hold it: a text in their code
// page (the reader has refused what does not convert), the rest as it is.
std::string InTables(const std::string& utf8) {
  std::string cp1252;
  Unmappable bad;
  return Utf8ToCp1252(utf8, &cp1252, &bad) ? cp1252 : std::string();
}
template <typename T>
const T& InTables(const T& value) {
  return value;
}

// Why the library's record refused a value.
std::string Refused(const char* field, const std::string& text) {
  return "the " + std::string(field) + " \"" + text + "\" is refused";
}
template <typename T>
std::string Refused(const char* field, const T&) {
  return "the " + std::string(field) + " is refused";
}

template <typename Record>
void AddRecords(CXCatalog& catalog, const std::vector<Record>& records, const fs::path& dir) {
  using Kind = RecordKind<Record>;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& in = records[i];
    typename LibraryRecord<Record>::Type record;
    ForEachField<Record>([&](const auto& field) {
      if (field.put == nullptr || field.put(record, InTables(in.*field.member))) return;
      CannotAdd(Kind::kTable, i, in.id, dir, Refused(field.name, in.*field.member));
    });
    if (catalog.Add(&record) != 1) {
      char message[128] = {};
      if (Kind::kAddTellsWhy) catalog.GetLastError(message, sizeof message);
      CannotAdd(Kind::kTable, i, in.id, dir, message);
    }
  }
}

void AddAll(CXCatalog& catalog, const Catalog& model, const fs::path& dir) {
  AddRecords(catalog, model.broadcasters, dir);
  AddRecords(catalog, model.data_paths, dir);
  AddRecords(catalog, model.services, dir);
  AddRecords(catalog, model.categories, dir);
}

// Walks one table with a fresh record per row, so that a field the record
// refuses shows as the record's default rather than the previous row's.
template <typename Record, typename Take>
void Walk(CXCatalog& catalog, const char* table, const fs::path& dir, Take take) {
  for (size_t row = 0;; ++row) {
    Record record;
    unsigned long result = row == 0 ? catalog.GetFirst(&record) : catalog.GetNext(&record);
    if (result == 0) return;
    if (result != 1) {
      Failed(PathText(dir) + ": row " + std::to_string(row + 1) + " of the " + table +
             " table cannot be read");
    }
    take(record);
  }
}

// Says why a catalog did not open, naming the table file. The library gives
// 0 both for a directory without a category table and for a table that is
// missing, and only a code for the rest, so the table store's checker is
// asked which data file it is and what is wrong with it (the index does not
// stop an open).
[[noreturn]] void CannotOpen(CXCatalog& catalog, const fs::path& dir, unsigned long result) {
  bool has_category_table = false;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    has_category_table =
        has_category_table || entry.path().filename().string().rfind("CAT_", 0) == 0;
  }
  if (!has_category_table) Failed(PathText(dir) + ": no catalog here (no CAT_ table file)");
  const uint16_t server = catalog.GetServerID();
  std::string missing;
  for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
    for (const char* extension : {".dbf", ".cdx"}) {
      const std::string name = CatalogTableName(t, server) + extension;
      if (!fs::exists(dir / name, error)) missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  char sid[8];
  std::snprintf(sid, sizeof sid, "%04x", server);
  const std::string what = PathText(dir) + ": the catalog of server 0x" + sid;
  if (!missing.empty()) Failed(what + " is incomplete, missing " + missing);
  for (size_t t = 0; t < orvanel_maintenance::kCatalogTableCount; ++t) {
    const std::string table = CatalogTableName(t, server);
    // The first error on the data file, as the store's check finds it.
    std::string damage;
    orvanel_maintenance::TableCheckCalls calls{};
    calls.context = &damage;
    calls.finding = [](void* context, const orvanel_maintenance::TableFinding* finding) {
      std::string& first = *static_cast<std::string*>(context);
      if (first.empty() && finding->error != 0 && fs::path(finding->file).extension() == ".dbf") {
        first = finding->text;
      }
    };
    const unsigned long checked = orvanel_maintenance::CheckTable(
        PathText(dir / table).c_str(), orvanel_maintenance::kCatalogTableCount, &calls);
    if (checked != 0) {
      Failed(what + " cannot be opened: " + table + ".dbf " + OpenFailureInWords(checked));
    }
    if (!damage.empty())
      Failed(what + " cannot be opened: " + table + ".dbf is damaged: " + damage);
  }
  Failed(what + " cannot be opened: one of its table files " + OpenFailureInWords(result));
}

// A value of the tables as the command's record holds it: a text in UTF-8,
// the rest as it is.
std::string OutOfTables(const std::string& bytes, TableTexts texts) {
  return texts == TableTexts::kUtf8Bytes ? LegacyTextToUtf8(bytes) : Cp1252ToUtf8(bytes);
}
template <typename T>
T OutOfTables(const T& value, TableTexts) {
  return value;
}

// Every row of Record's table, each field as the library's record gives it.
template <typename Record>
void LoadRecords(CXCatalog& catalog, const fs::path& dir, TableTexts texts,
                 std::vector<Record>* records) {
  using Library = typename LibraryRecord<Record>::Type;
  Walk<Library>(catalog, RecordKind<Record>::kRow, dir, [&](Library& row) {
    Record record;
    ForEachField<Record>([&](const auto& field) {
      if (field.take != nullptr) record.*field.member = OutOfTables(field.take(row), texts);
    });
    records->push_back(record);
  });
}

// Reads the catalog of `server` in `dir`, opened where it is, or with
// none the catalog the library finds first there.
Catalog Load(const fs::path& dir, const uint16_t* server, TableTexts texts) {
  CXCatalog catalog;
  // Reading must leave the catalog as it was: the tables are closed before
  // the catalog object goes, so they are not packed and rewritten as they
  // would be if it went with them open.
  struct CloseOnExit {
    CXCatalog& catalog;
    ~CloseOnExit() { catalog.CloseCatalog(); }
  } close_on_exit{catalog};
  catalog.SetCatalogPath(PathText(dir).c_str());
  unsigned long opened = server == nullptr
                             ? catalog.OpenCatalog()
                             : orvanel_maintenance::OpenServerCatalog(&catalog, *server);
  if (opened != 1) CannotOpen(catalog, dir, opened);
  Catalog model;
  model.server = catalog.GetServerID();
  LoadRecords(catalog, dir, texts, &model.broadcasters);
  LoadRecords(catalog, dir, texts, &model.data_paths);
  LoadRecords(catalog, dir, texts, &model.services);
  LoadRecords(catalog, dir, texts, &model.categories);
  return model;
}

// Why CreateCatalog failed, in the system's words, as the library kept it:
// the table it could not create and the reason ("CAT_0012: no space left
// on the device"); "" when it cannot be told.
std::string CreateFailure(uint16_t server) {
  size_t table = 0;
  const unsigned long code = orvanel_maintenance::LastCreateCode(&table);
  if (code == 0) return "";
  return " (" + CatalogTableName(table, server) + ": " + WriteFailureInWords(code) + ")";
}

}  // namespace

void BuildCatalog(const Catalog& model, const fs::path& dir) {
  CurrentDirectory current;
  current.Enter(dir);
  BuildCatalogHere(model, dir);
}

void BuildCatalogHere(const Catalog& model, const fs::path& shown_as) {
  {
    CXCatalog catalog;
    catalog.SetServerID(model.server);
    catalog.SetDBPath(".");
    if (catalog.CreateCatalog() == 0) {
      Failed(PathText(shown_as) + ": the catalog's tables cannot be created" +
             CreateFailure(model.server));
    }
    AddAll(catalog, model, shown_as);
  }  // closing the catalog closes its tables and its lookup file
  orvanel::fsbase::Dir here;
  orvanel::fsbase::FreshFile empty;
  if (!here.OpenNamed(".")) Failed(PathText(shown_as) + ": cannot be opened");
  if (here.KindOf("svclut.txt") == orvanel::fsbase::EntryKind::kMissing) {
    // Made under a fresh name and renamed, as every file of ours is.
    if (!here.CreateFresh("new", &empty) || !empty.Close() ||
        !here.Rename(empty.name(), "svclut.txt")) {
      Failed(PathText(shown_as / "svclut.txt") + ": cannot be written");
    }
  }
}

Catalog LoadCatalog(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    Failed(PathText(dir) + (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
  return Load(dir, nullptr, TableTexts::kCp1252);
}

Catalog LoadCatalog(const fs::path& dir, uint16_t server, TableTexts texts) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    Failed(PathText(dir) + (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
  return Load(dir, &server, texts);
}

}  // namespace orvanel_cli
