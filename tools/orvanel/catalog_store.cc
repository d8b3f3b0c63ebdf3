#include "catalog_store.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "failure.h"
#include "orvanel/Orvanel.h"
#include "paths.h"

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

// The reason a table did not open, in words, from the system-style code
// that the library passes on.
std::string ReasonInWords(unsigned long result) {
  switch (result) {
    case 2:
    case 3:
      return "is missing";
    case 5:
      return "is not readable (access denied)";
    case 32:
    case 33:
      return "is in use by another program that does not share it";
    case 13:
      return "is damaged";
    default:
      return "cannot be opened";
  }
}

// A data file whose header disagrees with its size: the one a failed open
// found damaged, most likely.
bool DataFileLooksDamaged(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[32] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return true;
  uint64_t count = header[4] | header[5] << 8 | header[6] << 16 | uint64_t{header[7]} << 24;
  uint64_t header_length = header[8] | header[9] << 8;
  uint64_t record_length = header[10] | header[11] << 8;
  std::error_code error;
  uint64_t size = fs::file_size(file, error);
  return error || header_length < 33 || record_length == 0 ||
         size < header_length + count * record_length;
}

// Says why a catalog did not open, naming the table file. The library gives
// 0 both for a directory without a category table and for a table that is
// missing, and only a code for the rest, so the files are looked at to tell
// which one it is.
[[noreturn]] void CannotOpen(CXCatalog& catalog, const fs::path& dir, unsigned long result) {
  bool has_category_table = false;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    has_category_table =
        has_category_table || entry.path().filename().string().rfind("CAT_", 0) == 0;
  }
  if (!has_category_table) Failed(PathText(dir) + ": no catalog here (no CAT_ table file)");
  char sid[8];
  std::snprintf(sid, sizeof sid, "%04x", catalog.GetServerID());
  std::vector<std::string> names;
  std::string missing;
  for (const char* prefix :
       {CXCatalog::m_cszCatalogCategoryDBName, CXCatalog::m_cszCatalogServiceDBName,
        CXCatalog::m_cszCatalogBroadcasterDBName, CXCatalog::m_cszCatalogDataPathDBName}) {
    for (const char* extension : {".dbf", ".cdx"}) {
      std::string name = prefix + std::string(sid) + extension;
      names.push_back(name);
      if (!fs::exists(dir / name, error)) missing += (missing.empty() ? "" : ", ") + name;
    }
  }
  std::string server = std::string("the catalog of server 0x") + sid;
  if (!missing.empty())
    Failed(PathText(dir) + ": " + server + " is incomplete, missing " + missing);
  std::string culprit;
  for (const std::string& name : names) {
    std::ifstream readable(dir / name, std::ios::binary);
    if (!readable && culprit.empty()) culprit = name;
  }
  for (const std::string& name : names) {
    if (culprit.empty() && result == 13 && name.size() > 4 &&
        name.compare(name.size() - 4, 4, ".dbf") == 0 && DataFileLooksDamaged(dir / name)) {
      culprit = name;
    }
  }
  std::string which = culprit.empty() ? "one of its table files" : culprit;
  Failed(PathText(dir) + ": " + server + " cannot be opened: " + which + " " +
         ReasonInWords(result));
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
