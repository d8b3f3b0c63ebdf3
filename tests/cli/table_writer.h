// Holds a table file as a writer holds it, for tests of the tools that must
// not replace a table under a writer: on posix a write lock on one range of
// its bytes (the lock byte 0x7FFFFFFE, or 0-999 999 999 as an exclusive
// open holds them) or a bare flock, shared as an engine holds it for as
// long as it has the table open, or exclusive; on Windows a handle that
// denies others write sharing.

#ifndef ORVANEL_TESTS_CLI_TABLE_WRITER_H_
#define ORVANEL_TESTS_CLI_TABLE_WRITER_H_

#include <string>

namespace orvanel_test {

class TableWriter {
 public:
  // Holds `path` until the object goes, by a write lock on `length` bytes
  // from `start` (posix; Windows takes the handle); held() says whether it
  // could.
  TableWriter(const std::string& path, long long start, long long length);
  // The two bare flock holds: start kFlockShared or kFlockExclusive.
  static constexpr long long kFlockShared = -1;
  static constexpr long long kFlockExclusive = -2;
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  bool held() const { return held_; }

 private:
  bool held_ = false;
  void* handle_ = nullptr;  // Windows
  int fd_ = -1;             // posix
};

// Holds a file open for reading as the table store's readers do (on
// Windows sharing reading, writing and deletion), and reads it whole
// through that handle.
class OpenReader {
 public:
  // `shares_delete` false: a program that opens without sharing deletion
  // (Windows; on posix the same plain open).
  explicit OpenReader(const std::string& path, bool shares_delete = true);
  ~OpenReader();
  OpenReader(const OpenReader&) = delete;
  OpenReader& operator=(const OpenReader&) = delete;

  bool open() const { return open_; }
  // The file's bytes from its start, as this handle sees them now.
  std::string ReadAll();

 private:
  bool open_ = false;
  void* handle_ = nullptr;  // Windows
  int fd_ = -1;             // posix
};

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CLI_TABLE_WRITER_H_
