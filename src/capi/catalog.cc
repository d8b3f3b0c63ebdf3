// A catalog handle of the C interface: its configuration, creating and
// filling a catalog, closing, destroying and packaging it.

#include <cstring>
#include <string>

#include "capi/handle.h"
#include "capi/texts.h"
#include "orvanel/CXCatalog.h"
#include "orvanel/orvanel_c.h"
#include "platform/env.h"

namespace {

using orvanel::capi::Fail;
using orvanel::capi::Guarded;
using orvanel::capi::InDirectory;
using orvanel::capi::Sized;
using orvanel::capi::Succeed;

int RefuseRecord(orv_catalog* catalog) {
  return Fail(catalog, ORV_E_ARGUMENT, "a null record, or one whose size member is too small");
}

std::string SystemMessage(const char* what, const std::string& path, unsigned long code) {
  return std::string(what) + " " + path + ": " + orv_result_text(static_cast<int>(code)) +
         " (system error " + std::to_string(code) + ")";
}

// Adds through the C++ class in the created catalog's directory.
template <typename Record>
int AddRow(orv_catalog* catalog, Record* record) {
  if (catalog->state != orv_catalog::kCreated) {
    return Fail(catalog, ORV_E_NOT_OPEN, "rows are added to a catalog that orv_create made");
  }
  InDirectory in(catalog->created_in);
  if (!in.ok()) {
    return Fail(catalog, ORV_E_DIRECTORY,
                SystemMessage("cannot enter", catalog->created_in, in.code()));
  }
  if (catalog->catalog.Add(record) != 1) {
    char words[256];
    catalog->catalog.GetLastError(words, sizeof words);
    return Fail(catalog, ORV_E_ADD_FAILED, std::string("the row could not be added: ") + words);
  }
  return Succeed(catalog);
}

int CheckNumber(orv_catalog* catalog, uint32_t value, const char* what) {
  if (value <= ORV_NUMBER_MAX) return ORV_OK;
  return Fail(
      catalog, ORV_E_RANGE,
      std::string(what) + " " + std::to_string(value) + " does not fit its field (at most 99999)");
}

// Ends what the handle has open: a read catalog is closed without
// touching its files, a created one as the C++ class closes it, in its
// directory.
int CloseTables(orv_catalog* catalog) {
  int result = ORV_OK;
  if (catalog->state == orv_catalog::kCreated) {
    InDirectory in(catalog->created_in);
    catalog->catalog.CloseCatalog();
    if (!in.ok()) result = ORV_E_DIRECTORY;
  } else if (catalog->state == orv_catalog::kOpened) {
    catalog->catalog.CloseCatalog();
  }
  catalog->state = orv_catalog::kIdle;
  return result;
}

}  // namespace

extern "C" int orv_new(orv_catalog** catalog) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  *catalog = nullptr;
  return Guarded(nullptr, [&]() -> int {
    *catalog = new orv_catalog;
    return ORV_OK;
  });
}

extern "C" void orv_free(orv_catalog* catalog) {
  if (catalog == nullptr) return;
  (void)Guarded(nullptr, [&]() -> int {
    if (catalog->state == orv_catalog::kCreated) {
      // The C++ class's destructor packs and flushes a created catalog's
      // tables, by their names, in the directory that holds them.
      InDirectory in(catalog->created_in);
      delete catalog;
    } else {
      CloseTables(catalog);
      delete catalog;
    }
    return ORV_OK;
  });
}

extern "C" int orv_set_server(orv_catalog* catalog, uint16_t server) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    catalog->server = server;
    catalog->catalog.SetServerID(server);
    return Succeed(catalog);
  });
}

// The three paths: stored as given; a null path is refused.
template <typename Store>
int SetPath(orv_catalog* catalog, const char* path, Store store) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (path == nullptr) return Fail(catalog, ORV_E_ARGUMENT, "a null path");
    store();
    return Succeed(catalog);
  });
}

extern "C" int orv_set_catalog_path(orv_catalog* catalog, const char* path) {
  return SetPath(catalog, path, [&] { catalog->catalog.SetCatalogPath(path); });
}

extern "C" int orv_set_db_path(orv_catalog* catalog, const char* path) {
  return SetPath(catalog, path, [&] {
    catalog->catalog.SetDBPath(path);
    catalog->has_db_path = true;
  });
}

extern "C" int orv_set_working_path(orv_catalog* catalog, const char* path) {
  return SetPath(catalog, path, [&] { catalog->catalog.SetWorkingPath(path); });
}

extern "C" uint16_t orv_server(const orv_catalog* catalog) {
  if (catalog == nullptr) return 0;
  return catalog->server;
}

extern "C" int orv_create(orv_catalog* catalog, const char* directory) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (directory == nullptr) return Fail(catalog, ORV_E_ARGUMENT, "a null directory");
    CloseTables(catalog);
    std::string absolute;
    orvanel::Status status = orvanel::Env::Current()->AbsolutePath(directory, &absolute);
    if (!status.ok()) {
      return Fail(catalog, ORV_E_DIRECTORY, SystemMessage("cannot find", directory, status.code()));
    }
    InDirectory in(absolute);
    if (!in.ok()) {
      return Fail(catalog, ORV_E_DIRECTORY, SystemMessage("cannot enter", directory, in.code()));
    }
    if (!catalog->has_db_path) catalog->catalog.SetDBPath(absolute.c_str());
    catalog->catalog.SetServerID(catalog->server);
    catalog->created_in = absolute;
    // Tables made before one that failed stay open; they are closed in
    // this directory with the rest.
    catalog->state = orv_catalog::kCreated;
    if (catalog->catalog.CreateCatalog() == 0) {
      catalog->catalog.CloseCatalog();
      catalog->state = orv_catalog::kIdle;
      return Fail(catalog, ORV_E_CREATE_FAILED,
                  std::string("the catalog's tables cannot be created in ") + directory);
    }
    return Succeed(catalog);
  });
}

extern "C" int orv_add_broadcaster(orv_catalog* catalog, const orv_broadcaster* broadcaster) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (!Sized(broadcaster)) return RefuseRecord(catalog);
    std::string acronym, why;
    int result = orvanel::capi::TextIn(broadcaster->acronym, sizeof broadcaster->acronym,
                                       ORV_ACRONYM_MAX, "the acronym", &acronym, &why);
    if (result != ORV_OK) return Fail(catalog, result, why);
    CXBroadcaster record;
    record.SetID(broadcaster->id);
    if (record.SetAcronym(acronym.c_str()) != 1) {
      return Fail(catalog, ORV_E_ARGUMENT, "an acronym has 1 to 8 characters");
    }
    return AddRow(catalog, &record);
  });
}

extern "C" int orv_add_data_path(orv_catalog* catalog, const orv_data_path* data_path) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (!Sized(data_path)) return RefuseRecord(catalog);
    int result = CheckNumber(catalog, data_path->link_type, "the data link type");
    if (result != ORV_OK) return result;
    CXDataPath record;
    record.SetID(data_path->id);
    record.SetBroadcasterID(data_path->broadcaster);
    record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(data_path->link_type));
    return AddRow(catalog, &record);
  });
}

extern "C" int orv_add_service(orv_catalog* catalog, orv_service* service) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (!Sized(service)) return RefuseRecord(catalog);
    int result = CheckNumber(catalog, service->data_channel, "the data channel");
    if (result == ORV_OK) result = CheckNumber(catalog, service->type, "the service type");
    if (result != ORV_OK) return result;
    if (service->data_path_count > ORV_DATA_PATHS_MAX) {
      return Fail(catalog, ORV_E_RANGE, "a service lists at most 10 data paths");
    }
    unsigned short list[ORV_DATA_PATHS_MAX] = {};
    for (unsigned i = 0; i < service->data_path_count; ++i) {
      // A 0 would end the list for the catalog and drop the entries after it.
      if (service->data_paths[i] == 0) {
        return Fail(catalog, ORV_E_ARGUMENT, "data path " + std::to_string(i + 1) + " is 0");
      }
      list[i] = service->data_paths[i];
    }
    CXCatalogSvc record;
    record.SetID(service->id);
    record.SetProtocolAddress(service->address);
    record.SetDataChannel(service->data_channel);
    record.SetServiceType(service->type);
    record.SetFree(service->free != 0 ? 1 : 0);
    record.SetDataPathID(list, sizeof list);
    result = AddRow(catalog, &record);
    if (result == ORV_OK) {
      std::strncpy(service->encoded, record.GetEncodedProtocolAddress(), ORV_ENCODED_SIZE - 1);
      service->encoded[ORV_ENCODED_SIZE - 1] = '\0';
    }
    return result;
  });
}

extern "C" int orv_add_category(orv_catalog* catalog, const orv_category* category) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (!Sized(category)) return RefuseRecord(catalog);
    std::string name, info_file, why;
    int result = orvanel::capi::TextIn(category->name, sizeof category->name, ORV_NAME_MAX,
                                       "the name", &name, &why);
    if (result == ORV_OK) {
      result = orvanel::capi::TextIn(category->info_file, sizeof category->info_file,
                                     ORV_INFO_FILE_MAX, "the info file", &info_file, &why);
    }
    if (result != ORV_OK) return Fail(catalog, result, why);
    CXCatalogCategory record;
    record.SetID(category->id);
    record.SetParentID(category->parent);
    record.SetSvcID(category->service);
    record.SetName(name.c_str());
    record.SetInfoFile(info_file.c_str());
    return AddRow(catalog, &record);
  });
}

extern "C" int orv_close(orv_catalog* catalog) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    const int result = CloseTables(catalog);
    if (result != ORV_OK) {
      return Fail(catalog, result, "cannot enter " + catalog->created_in + " to close its tables");
    }
    return Succeed(catalog);
  });
}

extern "C" int orv_destroy(orv_catalog* catalog) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    if (catalog->state != orv_catalog::kOpened) {
      return Fail(catalog, ORV_E_NOT_OPEN, "only a catalog that orv_open opened is destroyed");
    }
    if (catalog->catalog.DestroyCatalog() != 1) {
      return Fail(catalog, ORV_E_DESTROY_FAILED,
                  "a table file of the catalog in " + catalog->opened_from + " is still there");
    }
    catalog->state = orv_catalog::kIdle;
    return Succeed(catalog);
  });
}

extern "C" int orv_package(orv_catalog* catalog) {
  if (catalog == nullptr) return ORV_E_ARGUMENT;
  return Guarded(catalog, [&]() -> int {
    std::string back;
    (void)orvanel::Env::Current()->CurrentDirectory(&back);
    char message[1024];
    const CXCatalog::Ctlg_Compress_Error_t result =
        catalog->catalog.CompressCatalog(message, sizeof message);
    if (!back.empty()) (void)orvanel::Env::Current()->ChangeCurrentDirectory(back.c_str());
    switch (result) {
      case CXCatalog::CCE_NO_ERROR:
        return Succeed(catalog);
      case CXCatalog::CCE_COPY_FAILED:
        return Fail(catalog, ORV_E_COPY_FAILED, message);
      case CXCatalog::CCE_WORKING_PATH_FAILED:
        return Fail(catalog, ORV_E_WORKING_PATH, message);
      case CXCatalog::CCE_PROCESS_NOT_STARTED:
        return Fail(catalog, ORV_E_PROCESS, message);
    }
    return Fail(catalog, ORV_E_INTERNAL, message);
  });
}
