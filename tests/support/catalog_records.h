// The four record kinds built in one line, for tests that fill catalogs.
//
// Defined here, in the header, rather than in the support library: the
// library is built once for every suite, and the API suite links the shared
// library where the others link the static one, so only code compiled
// into each suite may call the records.

#ifndef ORVANEL_TESTS_SUPPORT_CATALOG_RECORDS_H_
#define ORVANEL_TESTS_SUPPORT_CATALOG_RECORDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "orvanel/CXCatalog.h"

namespace orvanel_test {

// The number of data path entries a service holds.
constexpr size_t kDataPathEntries = 10;

inline CXBroadcaster Broadcaster(unsigned short id, const char* acronym) {
  CXBroadcaster record;
  record.SetID(id);
  record.SetAcronym(acronym);
  return record;
}

inline CXDataPath DataPath(unsigned short id, unsigned short broadcaster, unsigned long link) {
  CXDataPath record;
  record.SetID(id);
  record.SetBroadcasterID(broadcaster);
  record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(link));
  return record;
}

inline CXCatalogCategory Category(unsigned short id, unsigned short parent, unsigned short service,
                                  const std::string& name, const std::string& info_file) {
  CXCatalogCategory record;
  record.SetID(id);
  record.SetParentID(parent);
  record.SetSvcID(service);
  record.SetName(name.c_str());
  record.SetInfoFile(info_file.c_str());
  return record;
}

// Data path identifiers beyond the list given are 0; the list is cut to
// the entries a service holds.
inline CXCatalogSvc Service(unsigned short id, unsigned long address, unsigned long free,
                            unsigned long channel, unsigned long type,
                            const std::vector<unsigned short>& data_paths) {
  CXCatalogSvc record;
  record.SetID(id);
  record.SetProtocolAddress(address);
  record.SetFree(free);
  record.SetDataChannel(channel);
  record.SetServiceType(type);
  unsigned short ids[kDataPathEntries] = {};
  for (size_t i = 0; i < data_paths.size() && i < kDataPathEntries; ++i) ids[i] = data_paths[i];
  record.SetDataPathID(ids, sizeof ids);
  return record;
}

// All data path entries of a service, the unused ones 0.
inline std::vector<unsigned short> DataPaths(CXCatalogSvc* service) {
  unsigned short ids[kDataPathEntries] = {};
  service->GetDataPathID(ids, sizeof ids);
  return std::vector<unsigned short>(ids, ids + kDataPathEntries);
}

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_SUPPORT_CATALOG_RECORDS_H_
