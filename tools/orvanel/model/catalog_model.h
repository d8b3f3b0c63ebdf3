// A catalog as plain values: what a JSON description holds, what the
// command writes into a catalog and what it reads back from one. Keeping
// the command's own copy lets it check a description completely before it
// touches the disk, and compare what was sent with what was received.
// Its texts are UTF-8; the tables hold them in code page 1252
// (code_page.h), converted by catalog_store on the way in and out.

#ifndef ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_MODEL_H_
#define ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_MODEL_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel_cli {

// What the tables can hold. Numeric fields are five decimal digits wide;
// the acronym, name and info file limits are those of the records and the
// text fields that carry them.
constexpr uint32_t kMaxIdentifier = 65535;
constexpr uint32_t kMaxFieldNumber = 99999;
constexpr size_t kMaxAcronym = 8;
constexpr size_t kMaxName = 30;
constexpr size_t kMaxInfoFile = 253;
constexpr size_t kMaxDataPaths = 10;

struct Broadcaster {
  uint16_t id = 0;
  std::string acronym;
};

struct DataPath {
  uint16_t id = 0;
  uint16_t broadcaster = 0;
  uint32_t link_type = 1;
};

struct Service {
  uint16_t id = 0;
  uint32_t address = 0;
  bool free = true;
  uint32_t data_channel = 0;
  uint32_t type = 0;
  std::vector<uint16_t> data_paths;  // no entry is 0
  // Only for a service read from a catalog: false when its encoded
  // protocol address failed its check (address is then 0).
  bool address_valid = true;
};

struct Category {
  uint16_t id = 0;
  uint16_t parent = 0;
  std::string name;
  uint16_t service = 0;
  std::string info_file;
};

// A category node places a service when all three identifiers are set;
// this is how the library tells service entries from categories. Any
// record with the three (a Category, or the compact form of
// model/catalog_references.h).
template <typename CategoryRecord>
inline bool IsServiceEntry(const CategoryRecord& c) {
  return c.id != 0 && c.parent != 0 && c.service != 0;
}

struct Catalog {
  uint16_t server = 0;
  std::vector<Broadcaster> broadcasters;
  std::vector<DataPath> data_paths;
  std::vector<Service> services;
  std::vector<Category> categories;
};

// How messages name a record: its table, its place there and its
// identifier, as a description names them ("services[2] (id 7)").
std::string RecordName(const char* table, size_t index, uint32_t id);

// "" when the two catalogs hold the same records in the same order; else
// the first difference, in words, naming the catalogs by `a_name` and
// `b_name` ("services[2] (id 7): dataChannel is 5 in the sent, 0 in the
// received").
std::string FirstDifference(const Catalog& a, const Catalog& b, const std::string& a_name,
                            const std::string& b_name);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_MODEL_CATALOG_MODEL_H_
