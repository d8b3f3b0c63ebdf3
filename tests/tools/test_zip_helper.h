// Archives built byte by byte for tests, independently of our writer, with
// the position of every record known, so that a test can damage exactly one
// field.

#ifndef ORVANEL_TESTS_TOOLS_TEST_ZIP_HELPER_H_
#define ORVANEL_TESTS_TOOLS_TEST_ZIP_HELPER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace orvanel_test {

struct TestEntry {
  std::string name;
  std::string data;
  bool deflate = true;
};

struct TestZip {
  struct Layout {
    size_t local_header = 0;
    size_t data = 0;
    size_t data_size = 0;
    size_t central_header = 0;
  };

  std::string bytes;
  std::vector<Layout> entries;
  size_t directory = 0;  // first central header
  size_t end_record = 0;

  void Set16(size_t pos, uint16_t v);
  void Set32(size_t pos, uint32_t v);
  uint32_t Get32(size_t pos) const;
};

// Local headers and data, central directory, end record; each entry stored
// or raw-deflated with zlib.
TestZip BuildTestZip(const std::vector<TestEntry>& entries);

// The eight table files of server `sid`, in packaging's order (CAT_, SVC_,
// BRDC, DPAT; .dbf then .cdx), each holding a few bytes of its own: the
// data files deflated, the indexes stored. What a package must hold.
std::vector<TestEntry> CatalogEntries(const std::string& sid = "0012");

// The same eight with the entry of that name holding `data` instead.
std::vector<TestEntry> CatalogWith(const std::string& name, const std::string& data,
                                   bool deflate = true);

// The names of the eight, in that order.
std::vector<std::string> CatalogNames(const std::string& sid = "0012");

// Bytes that compress poorly and differ from one seed to another.
std::string NoiseBytes(size_t n, unsigned seed);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_TOOLS_TEST_ZIP_HELPER_H_
