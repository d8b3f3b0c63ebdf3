#include "model/library_record.h"

#include <cstring>

#include "model/catalog_model.h"

namespace orvanel_cli {

namespace {

struct Decoded {
  bool valid;
  uint32_t address;
  bool free;
};

Decoded Decode(CXCatalogSvc& record) {
  // Decoded from a copy: decoding rewrites its text, and the record's text
  // may be shorter than the 18 characters the decoder reads.
  unsigned char encoded[19] = {};
  std::strncpy(reinterpret_cast<char*>(encoded), record.GetEncodedProtocolAddress(), 18);
  unsigned long address = 0;
  unsigned long free = 1;
  const bool valid = DecodeProtocolAddressFromCatalog(encoded, &address, &free) == 1;
  return {valid, static_cast<uint32_t>(address), free != 0};
}

}  // namespace

std::string TakeAcronym(CXBroadcaster& record) { return record.GetAcronym(); }

bool PutDataPaths(CXCatalogSvc& record, const std::vector<uint16_t>& list) {
  unsigned short ids[kMaxDataPaths] = {};
  for (size_t k = 0; k < list.size() && k < kMaxDataPaths; ++k) ids[k] = list[k];
  return record.SetDataPathID(ids, sizeof ids) == 1;
}

std::vector<uint16_t> TakeDataPaths(CXCatalogSvc& record) {
  unsigned short ids[kMaxDataPaths] = {};
  record.GetDataPathID(ids, sizeof ids);
  std::vector<uint16_t> list;
  for (unsigned short id : ids) {
    if (id == 0) break;
    list.push_back(id);
  }
  return list;
}

bool TakeAddressValid(CXCatalogSvc& record) { return Decode(record).valid; }
uint32_t TakeAddress(CXCatalogSvc& record) { return Decode(record).address; }
bool TakeFree(CXCatalogSvc& record) { return Decode(record).free; }

}  // namespace orvanel_cli
