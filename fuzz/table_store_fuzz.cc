// Checks a table made of arbitrary bytes with the store's checker, opens
// and walks it, reading every field in both forms, then tries to append a
// row. The input is split into the
// data file and the index: its first two bytes (little-endian) give the
// data file's length, the rest after the data file is the index.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "xbase/table_check.h"
#include "xbase/table_store.h"

namespace {

const std::string& TableName() {
  static const std::string name = [] {
    // Below the current directory, where the fuzz runner expects files.
    std::filesystem::path dir =
        std::filesystem::current_path() / ("table_store-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / "T").string();
  }();
  return name;
}

void Put(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (n > 0 && std::fwrite(data, 1, n, f) != n) std::abort();
  std::fclose(f);
}

// Field names as the descriptors spell them (bounded by the input), and
// a few that name no field.
std::vector<std::string> FieldNames(const uint8_t* dbf, size_t n) {
  std::vector<std::string> names = {"ID", "", "NOSUCHFIELD"};
  for (size_t at = 32; at + 32 <= n && dbf[at] != 0x0D && names.size() < 70; at += 32) {
    std::string name;
    for (size_t i = 0; i < 11 && dbf[at + i] != 0; ++i) {
      name += static_cast<char>(dbf[at + i]);
    }
    names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t dbf_len = data[0] | (data[1] << 8);
  data += 2;
  size -= 2;
  if (dbf_len > size) dbf_len = size;
  const std::string& name = TableName();
  Put(name + ".dbf", data, dbf_len);
  Put(name + ".cdx", data + dbf_len, size - dbf_len);
  std::vector<std::string> names = FieldNames(data, dbf_len);

  std::vector<orvanel::TableFinding> findings;
  (void)orvanel::CheckTable(name.c_str(), &findings);

  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) return 0;
  char text[256];
  unsigned long number = 0;
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
    for (const std::string& f : names) {
      db.ReadField(f.c_str(), text, sizeof(text));
      db.ReadField(f.c_str(), &number);
    }
  }
  if (db.AddRecord() == 1) {
    db.WriteField(names.back().c_str(), "1");
    db.WriteField("ID", 7);
    db.PerformChanges();
  }
  db.SetPackOn();
  db.CloseTable();
  return 0;
}
