#include "catalog_store.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalog/catalog_layout.h"
#include "catalog_check.h"
#include "failure.h"
#include "orvanel/Orvanel.h"
#include "paths.h"
#include "xbase/table_check.h"

namespace orvanel_cli {

namespace {

[[noreturn]] void CannotAdd(const char* table, size_t index, unsigned id, const fs::path& dir,
                            const std::string& detail) {
  Failed("cannot add " + RecordName(table, index, id) + " to the catalog in " + PathText(dir) +
         (detail.empty() ? "" : ": " + detail));
}

void AddAll(CXCatalog& catalog, const Catalog& model, const fs::path& dir) {
  for (size_t i = 0; i < model.broadcasters.size(); ++i) {
    const Broadcaster& in = model.broadcasters[i];
    CXBroadcaster record;
    record.SetID(in.id);
    if (record.SetAcronym(in.acronym.c_str()) != 1) {
      CannotAdd("broadcasters", i, in.id, dir, "the acronym \"" + in.acronym + "\" is refused");
    }
    if (catalog.Add(&record) != 1) CannotAdd("broadcasters", i, in.id, dir, "");
  }
  for (size_t i = 0; i < model.data_paths.size(); ++i) {
    const DataPath& in = model.data_paths[i];
    CXDataPath record;
    record.SetID(in.id);
    record.SetBroadcasterID(in.broadcaster);
    record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(in.link_type));
    if (catalog.Add(&record) != 1) CannotAdd("dataPaths", i, in.id, dir, "");
  }
  for (size_t i = 0; i < model.services.size(); ++i) {
    const Service& in = model.services[i];
    CXCatalogSvc record;
    record.SetID(in.id);
    record.SetProtocolAddress(in.address);
    record.SetFree(in.free ? 1 : 0);
    record.SetDataChannel(in.data_channel);
    record.SetServiceType(in.type);
    unsigned short list[kMaxDataPaths] = {};
    for (size_t k = 0; k < in.data_paths.size() && k < kMaxDataPaths; ++k)
      list[k] = in.data_paths[k];
    record.SetDataPathID(list, sizeof list);
    if (catalog.Add(&record) != 1) {
      char message[128];
      catalog.GetLastError(message, sizeof message);
      CannotAdd("services", i, in.id, dir, message);
    }
  }
  for (size_t i = 0; i < model.categories.size(); ++i) {
    const Category& in = model.categories[i];
    CXCatalogCategory record;
    record.SetID(in.id);
    record.SetParentID(in.parent);
    record.SetName(in.name.c_str());
    record.SetSvcID(in.service);
    record.SetInfoFile(in.info_file.c_str());
    if (catalog.Add(&record) != 1) CannotAdd("categories", i, in.id, dir, "");
  }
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

std::string Text(unsigned long (CXCatalogCategory::*get)(char*, unsigned short) const,
                 const CXCatalogCategory& record) {
  char buffer[256] = {};
  (record.*get)(buffer, sizeof buffer);
  return buffer;
}

Service ReadService(CXCatalogSvc& record) {
  Service out;
  out.id = record.GetID();
  out.data_channel = static_cast<uint32_t>(record.GetDataChannel());
  out.type = static_cast<uint32_t>(record.GetServiceType());
  unsigned short list[kMaxDataPaths] = {};
  record.GetDataPathID(list, sizeof list);
  for (unsigned short id : list) {
    if (id == 0) break;
    out.data_paths.push_back(id);
  }
  // Decoded from a copy: decoding rewrites its text, and the record's text
  // may be shorter than the 18 characters the decoder reads.
  unsigned char encoded[19] = {};
  std::strncpy(reinterpret_cast<char*>(encoded), record.GetEncodedProtocolAddress(), 18);
  unsigned long address = 0;
  unsigned long free = 1;
  out.address_valid = DecodeProtocolAddressFromCatalog(encoded, &address, &free) == 1;
  out.address = static_cast<uint32_t>(address);
  out.free = free != 0;
  return out;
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
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    for (const char* extension : {".dbf", ".cdx"}) {
      const std::string name = CatalogTableName(t, server) + extension;
      if (!fs::exists(dir / name, error)) missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  char sid[8];
  std::snprintf(sid, sizeof sid, "%04x", server);
  const std::string what = PathText(dir) + ": the catalog of server 0x" + sid;
  if (!missing.empty()) Failed(what + " is incomplete, missing " + missing);
  for (size_t t = 0; t < orvanel::kCatalogTableCount; ++t) {
    const std::string table = CatalogTableName(t, server);
    std::vector<orvanel::TableFinding> findings;
    unsigned long checked = orvanel::CheckTable(PathText(dir / table).c_str(), &findings);
    if (checked != 0) {
      Failed(what + " cannot be opened: " + table + ".dbf " + OpenFailureInWords(checked));
    }
    for (const orvanel::TableFinding& finding : findings) {
      if (finding.severity == orvanel::TableFinding::kError &&
          fs::path(finding.file).extension() == ".dbf") {
        Failed(what + " cannot be opened: " + table + ".dbf is damaged: " + finding.text);
      }
    }
  }
  Failed(what + " cannot be opened: one of its table files " + OpenFailureInWords(result));
}

}  // namespace

void BuildCatalog(const Catalog& model, const fs::path& dir) {
  CurrentDirectory current;
  current.Enter(dir);
  {
    CXCatalog catalog;
    catalog.SetServerID(model.server);
    catalog.SetDBPath(PathText(dir).c_str());
    if (catalog.CreateCatalog() == 0) {
      Failed(PathText(dir) + ": the catalog's tables cannot be created");
    }
    AddAll(catalog, model, dir);
  }  // closing the catalog closes its tables and its lookup file
  fs::path lookup = dir / "svclut.txt";
  if (!fs::exists(lookup)) {
    std::ofstream empty(lookup, std::ios::binary);
    if (!empty) Failed(PathText(lookup) + ": cannot be written");
  }
}

Catalog LoadCatalog(const fs::path& dir) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    Failed(PathText(dir) + (fs::exists(dir, error) ? ": not a directory" : ": no such directory"));
  }
  CXCatalog catalog;
  // Reading must leave the catalog as it was: the tables are closed before
  // the catalog object goes, so they are not packed and rewritten as they
  // would be if it went with them open.
  struct CloseOnExit {
    CXCatalog& catalog;
    ~CloseOnExit() { catalog.CloseCatalog(); }
  } close_on_exit{catalog};
  catalog.SetCatalogPath(PathText(dir).c_str());
  unsigned long opened = catalog.OpenCatalog();
  if (opened != 1) CannotOpen(catalog, dir, opened);
  Catalog model;
  model.server = catalog.GetServerID();
  Walk<CXBroadcaster>(catalog, "broadcaster", dir, [&](CXBroadcaster& record) {
    model.broadcasters.push_back({record.GetID(), record.GetAcronym()});
  });
  Walk<CXDataPath>(catalog, "data path", dir, [&](CXDataPath& record) {
    model.data_paths.push_back({record.GetID(), record.GetBroadcasterID(),
                                static_cast<uint32_t>(record.GetDataLinkType())});
  });
  Walk<CXCatalogSvc>(catalog, "service", dir,
                     [&](CXCatalogSvc& record) { model.services.push_back(ReadService(record)); });
  Walk<CXCatalogCategory>(catalog, "category", dir, [&](CXCatalogCategory& record) {
    model.categories.push_back({record.GetID(), record.GetParentID(),
                                Text(&CXCatalogCategory::GetName, record), record.GetSvcID(),
                                Text(&CXCatalogCategory::GetInfoFile, record)});
  });
  return model;
}

}  // namespace orvanel_cli
