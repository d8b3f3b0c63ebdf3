#include "catalog_test_helper.h"

#include "platform/table_store.h"

namespace orvanel_test {

CXBroadcaster Broadcaster(unsigned short id, const char* acronym) {
  CXBroadcaster record;
  record.SetID(id);
  record.SetAcronym(acronym);
  return record;
}

CXDataPath DataPath(unsigned short id, unsigned short broadcaster, unsigned long link) {
  CXDataPath record;
  record.SetID(id);
  record.SetBroadcasterID(broadcaster);
  record.SetDataLinkType(static_cast<CXDataPath::DataLinkType_t>(link));
  return record;
}

CXCatalogCategory Category(unsigned short id, unsigned short parent, unsigned short service,
                           const std::string& name, const std::string& info_file) {
  CXCatalogCategory record;
  record.SetID(id);
  record.SetParentID(parent);
  record.SetSvcID(service);
  record.SetName(name.c_str());
  record.SetInfoFile(info_file.c_str());
  return record;
}

CXCatalogSvc Service(unsigned short id, unsigned long address, unsigned long free,
                     unsigned long channel, unsigned long type,
                     const std::vector<unsigned short>& data_paths) {
  CXCatalogSvc record;
  record.SetID(id);
  record.SetProtocolAddress(address);
  record.SetFree(free);
  record.SetDataChannel(channel);
  record.SetServiceType(type);
  unsigned short ids[10] = {};
  for (size_t i = 0; i < data_paths.size() && i < 10; ++i) ids[i] = data_paths[i];
  record.SetDataPathID(ids, sizeof ids);
  return record;
}

std::vector<unsigned short> DataPaths(CXCatalogSvc* service) {
  unsigned short ids[10] = {};
  service->GetDataPathID(ids, sizeof ids);
  return std::vector<unsigned short>(ids, ids + 10);
}

namespace {

template <typename Value, typename ReadFn>
std::vector<Value> Column(const std::string& name, ReadFn read) {
  std::vector<Value> values;
  CXDataBaseL table;
  table.SetTableName(name.c_str());
  if (table.OpenTable() != 1) return values;
  for (unsigned long r = table.GoTop(); r == 1; r = table.GoNext()) {
    values.push_back(read(&table));
  }
  table.CloseTable();
  return values;
}

}  // namespace

std::vector<std::string> ColumnText(const std::string& name, const char* field) {
  return Column<std::string>(name, [field](CXDataBaseL* table) {
    char text[256] = {};
    if (table->ReadField(field, text, sizeof text) != 1) return std::string("<unreadable>");
    return std::string(text);
  });
}

std::vector<unsigned long> ColumnNumber(const std::string& name, const char* field) {
  return Column<unsigned long>(name, [field](CXDataBaseL* table) {
    unsigned long number = 0;
    if (table->ReadField(field, &number) != 1) return 0xDEADul;
    return number;
  });
}

std::vector<FieldInfo> DataFileFields(const std::string& dbf_path) {
  std::vector<FieldInfo> fields;
  const std::string bytes = ReadFile(dbf_path);
  // Descriptors of 32 bytes follow the 32-byte header up to the 0x0D mark.
  for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32) {
    FieldInfo field;
    field.name = std::string(bytes.c_str() + at);
    if (field.name.size() > 10) field.name.resize(10);
    field.type = bytes[at + 11];
    field.width = static_cast<unsigned char>(bytes[at + 16]);
    field.decimals = static_cast<unsigned char>(bytes[at + 17]);
    fields.push_back(field);
  }
  return fields;
}

std::string LookupFileBytes(const std::string& directory) {
  return ReadFile(directory + "/svclut.txt");
}

}  // namespace orvanel_test
