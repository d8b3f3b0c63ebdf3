/*
 * Each edit reads the whole table, changes the bytes in memory and writes the file back, so a
 * failed check returns before the file is touched. Positions come from the header's own two-byte
 * little-endian lengths. FieldAt turns them into an offset that Overwrite can take.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_support.h"
#include "table_bytes.h"

namespace orvanel_test {

size_t RecordLength(const std::string& path) { return LittleEndian(ReadFile(path), 10, 2); }

size_t FieldAt(const std::string& path, const std::string& name, uint32_t record) {
  const std::string file = ReadFile(path);
  const size_t header_length = LittleEndian(file, 8, 2);
  size_t offset = 1;  // after the deletion flag
  for (size_t at = 32; at + 32 <= file.size() && file[at] != '\r'; at += 32) {
    if (std::strncmp(file.c_str() + at, name.c_str(), 11) == 0) {
      // With a 129-byte header, 50-byte records and one 4-byte field ahead, record 3 gives 129 + 2
      // * 50 + 1 + 4 = 234.
      return header_length + (record - 1) * RecordLength(path) + offset;
    }
    offset += static_cast<unsigned char>(file[at + 16]);
  }
  ADD_FAILURE() << path << " has no field " << name;
  return 0;
}

void Overwrite(const std::string& path, size_t at, const std::string& bytes) {
  std::string file = ReadFile(path);
  ASSERT_LE(at + bytes.size(), file.size()) << path;
  file.replace(at, bytes.size(), bytes);
  WriteFile(path, file);
}

void ReplaceAll(const std::string& path, const std::string& from, const std::string& to) {
  ASSERT_EQ(from.size(), to.size());
  std::string file = ReadFile(path);
  size_t at = file.find(from);
  ASSERT_NE(std::string::npos, at) << from << " not in " << path;
  for (; at != std::string::npos; at = file.find(from, at + to.size())) {
    file.replace(at, to.size(), to);
  }
  WriteFile(path, file);
}

void AppendUncommittedRow(const std::string& path) {
  std::string file = ReadFile(path);
  ASSERT_EQ('\x1a', file.back()) << path;
  const size_t length = RecordLength(path);
  // The last row ends just before the one-byte end mark: with 230 bytes and 50-byte rows it starts
  // at 179.
  const std::string last = file.substr(file.size() - 1 - length, length);
  file.pop_back();
  WriteFile(path, file + last + "\x1a");
}

}  // namespace orvanel_test
