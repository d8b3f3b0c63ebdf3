#include "crash/catalog_check_helper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

#include "support/test_support.h"
#include "xbase/cdx/index_file.h"

namespace orvanel_test {
namespace {

// Strips blanks only. All-blank text is emptied by the loop, so the search gives npos, which
// substr would reject by throwing.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

struct Field {
  std::string name;
  char type;
  size_t offset;
  size_t width;
};

}  // namespace

::testing::AssertionResult ReadDataFile(const std::string& path, std::vector<DataFileRow>* rows) {
  rows->clear();
  std::string b = ReadFile(path);
  if (b.size() < 33) return ::testing::AssertionFailure() << path << ": " << b.size() << " bytes";
  uint32_t count = LittleEndian(b, 4, 4);
  uint32_t header = LittleEndian(b, 8, 2);
  uint32_t length = LittleEndian(b, 10, 2);
  std::vector<Field> fields;
  size_t offset = 1;
  for (size_t d = 32; d + 32 <= header && b[d] != '\x0D'; d += 32) {
    Field f;
    f.name = std::string(b.c_str() + d);  // NUL-padded
    f.type = b[d + 11];
    f.width = static_cast<uint8_t>(b[d + 16]);
    f.offset = offset;
    offset += f.width;
    fields.push_back(f);
  }
  if (fields.empty() || offset != length) {
    return ::testing::AssertionFailure() << path << ": fields do not add up to the record length";
  }
  if (b.size() < header + static_cast<uint64_t>(count) * length) {
    return ::testing::AssertionFailure()
           << path << ": " << count << " rows counted, " << b.size() << " bytes";
  }
  for (uint32_t r = 0; r < count; ++r) {
    const char* row = b.data() + header + static_cast<size_t>(r) * length;
    DataFileRow out;
    out.record = r + 1;
    out.deleted = row[0] == '*';
    if (row[0] != ' ' && row[0] != '*') {
      return ::testing::AssertionFailure()
             << path << ": row " << r + 1 << " has deletion flag " << static_cast<int>(row[0]);
    }
    for (const Field& f : fields)
      out.fields[f.name] = Trimmed(std::string(row + f.offset, f.width));
    rows->push_back(out);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IndexAgreesWithData(const std::string& table, uint32_t settled_rows) {
  std::vector<DataFileRow> rows;
  ::testing::AssertionResult data = ReadDataFile(table + ".dbf", &rows);
  if (!data) return data;

  std::unique_ptr<orvanel::IndexFile> index;
  unsigned long err = orvanel::IndexFile::Open((table + ".cdx").c_str(), "", &index).code();
  if (err != 0) return ::testing::AssertionFailure() << table << ".cdx: Open gave " << err;
  const orvanel::TagDefinition& tag = index->tag();

  std::string key_field = tag.key;
  std::transform(key_field.begin(), key_field.end(), key_field.begin(), ::toupper);
  std::vector<orvanel::IndexEntry> expected;
  std::map<uint32_t, std::string> in_flight;  // record -> its key
  for (const DataFileRow& row : rows) {
    if (row.deleted && !tag.filter.empty()) continue;
    auto value = row.fields.find(key_field);
    if (value == row.fields.end()) {
      return ::testing::AssertionFailure() << table << ": no field " << key_field;
    }
    orvanel::IndexEntry e;
    e.record = row.record;
    e.key = tag.numeric
                ? orvanel::NumericKey(std::strtod(value->second.c_str(), nullptr))
                : orvanel::CharacterKey(value->second.data(), value->second.size(), tag.key_length);
    if (row.record > settled_rows) {
      in_flight[row.record] = e.key;
    } else {
      expected.push_back(e);
    }
  }
  auto in_order = [](const orvanel::IndexEntry& a, const orvanel::IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  };
  std::sort(expected.begin(), expected.end(), in_order);

  std::vector<orvanel::IndexEntry> all;
  err = index->ReadAll(&all).code();
  if (err != 0) return ::testing::AssertionFailure() << table << ".cdx: ReadAll gave " << err;
  if (!std::is_sorted(all.begin(), all.end(), in_order)) {
    return ::testing::AssertionFailure() << table << ".cdx: entries out of order";
  }
  std::vector<orvanel::IndexEntry> got;
  int entries_in_flight = 0;
  for (const orvanel::IndexEntry& e : all) {
    if (e.record <= settled_rows) {
      got.push_back(e);
      continue;
    }
    // One row is in flight, the one after the settled rows; its entry
    // carries that row's key if the data file already counts the row.
    if (e.record != settled_rows + 1 || ++entries_in_flight > 1) {
      return ::testing::AssertionFailure()
             << table << ".cdx holds an entry for record " << e.record << ", which is not there";
    }
    auto row = in_flight.find(e.record);
    if (row != in_flight.end() && row->second != e.key) {
      return ::testing::AssertionFailure()
             << table << ".cdx: record " << e.record << " in flight has the wrong key";
    }
  }
  if (got.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << table << ".cdx holds " << got.size() << " entries for " << expected.size() << " rows";
  }
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i].key != expected[i].key || got[i].record != expected[i].record) {
      return ::testing::AssertionFailure()
             << table << ".cdx entry " << i << " is record " << got[i].record
             << ", expected record " << expected[i].record;
    }
  }
  for (const orvanel::IndexEntry& e : expected) {
    if (!index->Contains(e)) {
      return ::testing::AssertionFailure()
             << table << ".cdx: record " << e.record << " not found by descending the tree";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvanel_test
