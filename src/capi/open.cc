// Opening a catalog through the C interface, and walking its tables one
// row a call.
//
// The C++ class opens the first catalog of its catalog path in name order.
// A directory may hold the catalogs of several servers side by side; the C
// interface does not guess: server 0 opens the only one and is refused
// when there are several, naming them, and a server's own catalog is
// opened where it is, by its server, whichever comes first.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capi/handle.h"
#include "capi/texts.h"
#include "catalog/catalog_open.h"
#include "orvanel/CXCatalog.h"
#include "orvanel/ProtocolAddress.h"
#include "orvanel/orvanel_c.h"
#include "platform/env.h"

namespace {

using orvanel::capi::Fail;
using orvanel::capi::Guarded;
using orvanel::capi::Sized;
using orvanel::capi::Succeed;

std::string ServerText(uint16_t server) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", server);
  return text;
}

std::string List(const std::vector<uint16_t>& servers) {
  std::string text;
  for (size_t i = 0; i < servers.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == servers.size() ? " and " : ", ") + ServerText(servers[i]);
  }
  return text;
}

// The servers of the category tables in `directory`, in the order of
// their file names: directories aside, as the library reads the names.
orvanel::Status CatalogServers(const std::string& directory, std::vector<uint16_t>* servers) {
  std::vector<orvanel::DirectoryEntry> entries;
  orvanel::Status status = orvanel::Env::Current()->ListDirectory(directory.c_str(), &entries);
  if (!status.ok()) return status;
  std::vector<std::string> names;
  for (const orvanel::DirectoryEntry& entry : entries) {
    if (!entry.is_directory) names.push_back(entry.name);
  }
  *servers = orvanel::CatalogServersOfNames(names);
  return status;
}

int OpenIn(orv_catalog* catalog, const std::string& directory, uint16_t server) {
  catalog->catalog.SetCatalogPath(directory.c_str());
  const unsigned long opened = orvanel::CatalogAccess::OpenServer(&catalog->catalog, server);
  if (opened == 1) {
    catalog->state = orv_catalog::kOpened;
    catalog->server = catalog->catalog.GetServerID();
    return Succeed(catalog);
  }
  catalog->catalog.CloseCatalog();
  if (opened == 0) {
    return Fail(catalog, ORV_E_NO_CATALOG,
                "the catalog in " + directory + " is incomplete: a table file is missing");
  }
  return Fail(catalog, static_cast<int>(opened),
              "the catalog in " + directory +
                  " cannot be opened: a table file: " + orv_result_text(static_cast<int>(opened)));
}

int Open(orv_catalog* catalog, const std::string& directory, uint16_t server) {
  std::vector<uint16_t> servers;
  orvanel::Status status = CatalogServers(directory, &servers);
  if (!status.ok()) {
    return Fail(
        catalog, ORV_E_DIRECTORY,
        "cannot list " + directory + ": " + orv_result_text(static_cast<int>(status.code())));
  }
  if (servers.empty()) {
    return Fail(catalog, ORV_E_NO_CATALOG, directory + ": no catalog here (no CAT_ table file)");
  }
  if (server == 0) {
    if (servers.size() > 1) {
      return Fail(catalog, ORV_E_SEVERAL_CATALOGS,
                  directory + " holds the catalogs of " + std::to_string(servers.size()) +
                      " servers, " + List(servers) + ": name the server to open");
    }
    server = servers.front();
  } else if (std::find(servers.begin(), servers.end(), server) == servers.end()) {
    return Fail(catalog, ORV_E_NO_CATALOG,
                directory + ": no catalog of server " + ServerText(server) + " here (" +
                    (servers.size() == 1 ? "only that of server " : "only those of servers ") +
                    List(servers) + ")");
  }
  catalog->opened_from = directory;
  return OpenIn(catalog, directory, server);
}

// One step of a walk: the C++ record filled by `step`, then the C row
// from it by `fill`.
template <typename CxxRecord, typename Row, typename Step, typename Fill>
int WalkStep(orv_catalog* catalog, Row* row, Step step, Fill fill) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (!Sized(row)) {
      return Fail(catalog, ORV_E_ARGUMENT, "a null record, or one whose size member is too small");
    }
    if (catalog->state == orv_catalog::kIdle) {
      return Fail(catalog, ORV_E_NOT_OPEN, "the catalog is neither created nor opened");
    }
    CxxRecord record;
    const unsigned long result = step(record);
    if (result == 0) {
      catalog->last = ORV_END;
      catalog->message.clear();
      return ORV_END;
    }
    if (result != 1) {
      return Fail(catalog, static_cast<int>(result),
                  std::string("a row of the catalog cannot be read: ") +
                      orv_result_text(static_cast<int>(result)));
    }
    const int filled = fill(record, row);
    if (filled != ORV_OK) {
      return Fail(catalog, filled, "a text of the row does not fit its member");
    }
    catalog->last = ORV_OK;
    return ORV_OK;
  });
}

int FillBroadcaster(CXBroadcaster& record, orv_broadcaster* row) {
  row->id = record.GetID();
  const char* acronym = record.GetAcronym();
  return orvanel::capi::TextOut(acronym, std::strlen(acronym), row->acronym, sizeof row->acronym);
}

int FillDataPath(CXDataPath& record, orv_data_path* row) {
  row->id = record.GetID();
  row->broadcaster = record.GetBroadcasterID();
  row->link_type = static_cast<uint32_t>(record.GetDataLinkType());
  return ORV_OK;
}

int FillService(CXCatalogSvc& record, orv_service* row) {
  row->id = record.GetID();
  row->data_channel = static_cast<uint32_t>(record.GetDataChannel());
  row->type = static_cast<uint32_t>(record.GetServiceType());
  unsigned short list[ORV_DATA_PATHS_MAX] = {};
  record.GetDataPathID(list, sizeof list);
  uint16_t count = 0;
  while (count < ORV_DATA_PATHS_MAX && list[count] != 0) ++count;
  std::memset(row->data_paths, 0, sizeof row->data_paths);
  std::memcpy(row->data_paths, list, count * sizeof list[0]);
  row->data_path_count = count;
  const char* encoded = record.GetEncodedProtocolAddress();
  std::strncpy(row->encoded, encoded, ORV_ENCODED_SIZE - 1);
  row->encoded[ORV_ENCODED_SIZE - 1] = '\0';
  unsigned char text[ORV_ENCODED_SIZE] = {};
  std::memcpy(text, row->encoded, ORV_ENCODED_SIZE);
  unsigned long address = 0;
  unsigned long free = 0;
  const bool valid = std::strlen(row->encoded) == ORV_ENCODED_SIZE - 1 &&
                     DecodeProtocolAddressFromCatalog(text, &address, &free) == 1;
  row->address = valid ? static_cast<uint32_t>(address) : 0;
  row->free = valid && free != 0 ? 1 : 0;
  row->address_valid = valid ? 1 : 0;
  return ORV_OK;
}

// Category texts are fetched into a buffer wider than their fields.
const unsigned short kFieldBuffer = 1024;

int FillCategory(CXCatalogCategory& record, orv_category* row) {
  row->id = record.GetID();
  row->parent = record.GetParentID();
  row->service = record.GetSvcID();
  row->kind = static_cast<uint16_t>(record.GetType());
  char text[kFieldBuffer];
  int result = ORV_E_BUFFER;
  if (record.GetName(text, sizeof text) == 1) {
    result = orvanel::capi::TextOut(text, std::strlen(text), row->name, sizeof row->name);
  }
  if (result == ORV_OK) {
    result = ORV_E_BUFFER;
    if (record.GetInfoFile(text, sizeof text) == 1) {
      result =
          orvanel::capi::TextOut(text, std::strlen(text), row->info_file, sizeof row->info_file);
    }
  }
  return result;
}

}  // namespace

extern "C" int orv_open(orv_catalog* catalog, const char* directory, uint16_t server) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (directory == nullptr) return Fail(catalog, ORV_E_ARGUMENT, "a null directory");
    orv_close(catalog);
    return Open(catalog, directory, server);
  });
}

#define ORV_WALK(kind, CxxRecord, Row, Fill)                                              \
  extern "C" int orv_first_##kind(orv_catalog* catalog, Row* row) {                       \
    return WalkStep<CxxRecord>(                                                           \
        catalog, row, [&](CxxRecord& r) { return catalog->catalog.GetFirst(&r); }, Fill); \
  }                                                                                       \
  extern "C" int orv_next_##kind(orv_catalog* catalog, Row* row) {                        \
    return WalkStep<CxxRecord>(                                                           \
        catalog, row, [&](CxxRecord& r) { return catalog->catalog.GetNext(&r); }, Fill);  \
  }

ORV_WALK(broadcaster, CXBroadcaster, orv_broadcaster, FillBroadcaster)
ORV_WALK(data_path, CXDataPath, orv_data_path, FillDataPath)
ORV_WALK(service, CXCatalogSvc, orv_service, FillService)
ORV_WALK(category, CXCatalogCategory, orv_category, FillCategory)
