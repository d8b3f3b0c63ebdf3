/*
 * Reads data files from their raw bytes, without the store, and judges an index by that reading.
 * ReadDbf turns the header into counts, lengths and field offsets; IndexMatchesData uses them to
 * work out the entries the index should hold and compares these with what the index returns.
 * CreateTable and WalkTable work through the store's own calls instead, so a test can set what the
 * store did against what the bytes say.
 */
#include "xbase/table_check_helper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

#include "support/store_files.h"
#include "support/test_support.h"
#include "xbase/cdx/index_file.h"

namespace orvanel_test {

namespace {

// Little-endian, built from the highest byte down: bytes 61 01 with n = 2 give 0x01, then 0x0161 =
// 353. The cast keeps bytes from 0x80 up from being sign-extended. The caller sees that at + n
// lies within `b`.
uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  }
  return v;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

}  // namespace

// Matches names without regard to case and returns the field at its full width, padding included.
// An unknown name fails the test and gives "".
std::string DbfFile::Field(uint32_t r, const std::string& name) const {
  for (const DbfField& f : fields) {
    if (Upper(f.name) == Upper(name)) return Record(r).substr(f.offset, f.width);
  }
  ADD_FAILURE() << "no field " << name;
  return "";
}

bool ReadDbf(const std::string& path, DbfFile* out) {
  *out = DbfFile();
  out->bytes = ReadFile(path);
  const std::string& b = out->bytes;
  // 32 bytes of fixed header and at least one more; this also keeps the three reads below in
  // range.
  if (b.size() < 33) return false;
  out->count = Le(b, 4, 4);
  out->header_length = static_cast<int>(Le(b, 8, 2));
  out->record_length = static_cast<int>(Le(b, 10, 2));
  // Byte 0 of a record is the deletion flag, so with ID five wide the first field starts at 1 and
  // the second at 6.
  int offset = 1;
  // Descriptors are 32 bytes each and end at a 0x0D byte or at the header's stated length.
  for (size_t at = 32; at + 32 <= static_cast<size_t>(out->header_length) && b[at] != 0x0D;
       at += 32) {
    DbfField f;
    f.name = std::string(b.c_str() + at, strnlen(b.c_str() + at, 11));
    f.type = b[at + 11];
    // Kept as the file states it; Field goes by the computed offset instead.
    f.displacement = Le(b, at + 12, 4);
    f.width = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    f.offset = offset;
    offset += f.width;
    out->fields.push_back(f);
  }
  // A file too short for its counted rows is rejected, but extra bytes, such as an end mark, are
  // accepted.
  return b.size() >= static_cast<size_t>(out->header_length) +
                         out->count * static_cast<size_t>(out->record_length);
}

::testing::AssertionResult IndexMatchesData(const std::string& name) {
  DbfFile dbf;
  if (!ReadDbf(name + ".dbf", &dbf)) {
    return ::testing::AssertionFailure() << name << ".dbf unreadable";
  }
  orvanel_test::IndexAt raw;
  unsigned long err = orvanel_test::OpenIndexAt((name + ".cdx").c_str(), "", false, &raw).code();
  if (err != 0) {
    return ::testing::AssertionFailure() << name << ".cdx: open gave " << err;
  }
  orvanel_test::IndexAt index = std::move(raw);
  const orvanel::TagDefinition& tag = index->tag();
  const DbfField* key_field = nullptr;
  for (const DbfField& f : dbf.fields) {
    // The whole key expression must be a bare field name; anything else ends in the failure below.
    if (Upper(f.name) == Upper(Trim(tag.key))) key_field = &f;
  }
  if (key_field == nullptr) {
    return ::testing::AssertionFailure() << "key " << tag.key << " is no field";
  }
  // The file does not say whether keys are numbers; the field does.
  index->SetKeyType(key_field->type == 'N');
  // The filter's text is not evaluated: any filter at all is taken to leave out deleted rows.
  bool skip_deleted = !tag.filter.empty();

  std::vector<orvanel::IndexEntry> expected;
  for (uint32_t r = 0; r < dbf.count; ++r) {
    std::string rec = dbf.Record(r);
    if (skip_deleted && rec[0] == '*') continue;
    std::string text = rec.substr(key_field->offset, key_field->width);
    orvanel::IndexEntry e;
    // Index entries number records from 1, Record() from 0.
    e.record = r + 1;
    if (key_field->type == 'N') {
      // A blank field trims to "", which strtod turns into 0, so it is expected under the key of
      // zero.
      e.key = orvanel::NumericKey(std::strtod(Trim(text).c_str(), nullptr));
    } else {
      e.key =
          orvanel::CharacterKey(text.data(), text.size(), static_cast<uint16_t>(key_field->width));
    }
    expected.push_back(e);
  }
  // Equal keys are ordered by record number. The comparison is strict, so the same entry twice in
  // a row also counts as out of order.
  auto before = [](const orvanel::IndexEntry& a, const orvanel::IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.record < b.record;
  };
  std::sort(expected.begin(), expected.end(), before);

  std::vector<orvanel::IndexEntry> actual;
  err = index->ReadAll(&actual).code();
  if (err != 0) {
    return ::testing::AssertionFailure() << "ReadAll gave " << err;
  }
  // The index's entries are checked in the order they came, not sorted first, which would hide a
  // misplaced one.
  for (size_t i = 1; i < actual.size(); ++i) {
    if (!before(actual[i - 1], actual[i])) {
      return ::testing::AssertionFailure()
             << "entries " << i - 1 << " and " << i << " out of order";
    }
  }
  // Must come before the next loop, which uses one index for both lists.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " entries for " << expected.size() << " live rows";
  }
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i].key != expected[i].key || actual[i].record != expected[i].record) {
      return ::testing::AssertionFailure() << "entry " << i << " is record " << actual[i].record
                                           << ", expected record " << expected[i].record;
    }
  }
  for (const orvanel::IndexEntry& e : expected) {
    // A correct full read does not prove that a search by key works, so each entry is looked up as
    // well.
    if (!index->Contains(e)) {
      return ::testing::AssertionFailure() << "record " << e.record << " not found by its key";
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> WalkTable(const std::string& name,
                                   const std::vector<std::string>& fields) {
  std::vector<std::string> rows;
  CXDataBaseL db;
  db.SetTableName(name.c_str());
  if (db.OpenTable() != 1) {
    ADD_FAILURE() << "cannot open " << name;
    return rows;
  }
  for (unsigned long r = db.GoTop(); r == 1; r = db.GoNext()) {
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) {
      // Holds the 254 characters of the widest field in kServiceFields and the terminator.
      char buf[256];
      if (db.ReadField(fields[i].c_str(), buf, sizeof(buf)) != 1) {
        ADD_FAILURE() << "cannot read " << fields[i];
        // Leaves an empty column, so the row keeps its shape and the copy below reads a terminated
        // string.
        buf[0] = '\0';
      }
      row += (i ? "|" : "") + std::string(buf);
    }
    rows.push_back(row);
  }
  db.CloseTable();
  return rows;
}

// Each entry is name:type:width. With the flag byte a record takes 1 + 5 + 5 + 30 + 5 + 254 = 300
// bytes.
const std::vector<std::string> kServiceFields = {"ID:N:5", "DataChan:N:5", "Address:C:30",
                                                 "Type:N:5", "DataPathID:C:254"};

::testing::AssertionResult CreateTable(CXDataBaseL* db, const std::string& name,
                                       const std::vector<std::string>& fields,
                                       const std::string& key) {
  db->SetTableName(name.c_str());
  db->Reset();
  for (const std::string& spec : fields) {
    std::istringstream in(spec);
    std::string field, type, width;
    std::getline(in, field, ':');
    std::getline(in, type, ':');
    std::getline(in, width, ':');
    // Decimals are fixed at 0; a table that needs them has to call AddField itself.
    if (db->AddField(field.c_str(), type.c_str(),
                     static_cast<unsigned short>(std::atoi(width.c_str())), 0) != 1) {
      return ::testing::AssertionFailure() << "AddField " << spec;
    }
  }
  // Key "ID" gives the tag "IDTAG". The filter is what makes IndexMatchesData expect no entries
  // for deleted rows.
  if (db->AddTag((key + "TAG").c_str(), key.c_str(), ".NOT. DELETED()", 0, 0) != 1) {
    return ::testing::AssertionFailure() << "AddTag on " << key;
  }
  if (db->CreateTable() == 0) {
    return ::testing::AssertionFailure() << "CreateTable " << name;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace orvanel_test
