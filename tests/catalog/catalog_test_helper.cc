/*
 * Reads a catalog's files without going through CXCatalog, so tests can check what was really
 * stored. ColumnText and ColumnNumber hand a field reader to Column, which opens the table, walks
 * its rows and closes it. DataFileFields and LookupFileBytes work on the raw file bytes instead.
 */
#include "catalog_test_helper.h"

#include "xbase/table_store.h"

namespace orvanel_test {

namespace {

template <typename Value, typename ReadFn>
std::vector<Value> Column(const std::string& name, ReadFn read) {
  std::vector<Value> values;
  CXDataBaseL table;
  table.SetTableName(name.c_str());
  // A table that does not open gives an empty vector, the same result as a table without rows.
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
    // A marker stands in for a field that cannot be read, so the result keeps one entry per row.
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
    // Plain char may be signed; without the cast a width of 254 would come out as -2.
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
