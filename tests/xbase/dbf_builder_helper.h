// Builds data files byte by byte, laid out as various writers lay them out
// or damaged on purpose, for the tests of reading.

#ifndef ORVANEL_TESTS_XBASE_DBF_BUILDER_HELPER_H_
#define ORVANEL_TESTS_XBASE_DBF_BUILDER_HELPER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel_test {

struct DbfFieldSpec {
  std::string name;
  char type;
  int width;
  int decimals;
};

// How to lay the file out; by default as the store writes it.
struct DbfLayout {
  uint8_t version = 0x03;
  uint8_t flags = 0x01;
  uint8_t code_page = 0x03;
  int extra = 0;  // bytes after the 0x0D terminator
  bool displacements = true;
  bool terminator = true;
  bool end_mark = true;
  int64_t count = -1;      // header count; -1: the rows given
  int header_length = -1;  // -1: as laid out
  int record_length = -1;  // -1: 1 + the widths

  DbfLayout& Version(uint8_t v) {
    version = v;
    return *this;
  }
  DbfLayout& Flags(uint8_t f) {
    flags = f;
    return *this;
  }
  DbfLayout& CodePage(uint8_t c) {
    code_page = c;
    return *this;
  }
  DbfLayout& Extra(int n) {
    extra = n;
    return *this;
  }
  DbfLayout& NoDisplacements() {
    displacements = false;
    return *this;
  }
  DbfLayout& NoTerminator() {
    terminator = false;
    return *this;
  }
  DbfLayout& NoEndMark() {
    end_mark = false;
    return *this;
  }
  DbfLayout& Count(int64_t n) {
    count = n;
    return *this;
  }
  DbfLayout& HeaderLength(int n) {
    header_length = n;
    return *this;
  }
  DbfLayout& RecordLength(int n) {
    record_length = n;
    return *this;
  }
};

// The file: header, descriptors, terminator, `rows` (each a whole record,
// deletion flag first) and the end mark.
std::string BuildDbf(const DbfLayout& layout, const std::vector<DbfFieldSpec>& fields,
                     const std::vector<std::string>& rows);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_XBASE_DBF_BUILDER_HELPER_H_
