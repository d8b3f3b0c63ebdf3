// Single-byte damage to a catalog's table files, placed by reading the
// data file's own header: the faults check must find and repair mend.

#ifndef ORVANEL_TESTS_CLI_TABLE_BYTES_H_
#define ORVANEL_TESTS_CLI_TABLE_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel_test {

// Where field `name` of 1-based record `record` starts in the data file at
// `path` (a failure of the test when the table has no such field).
size_t FieldAt(const std::string& path, const std::string& name, uint32_t record);
// The data file's record length.
size_t RecordLength(const std::string& path);

// Writes `bytes` over the file's bytes from `at`.
void Overwrite(const std::string& path, size_t at, const std::string& bytes);
// Replaces every `from` in the file by `to` (same length; a failure of the
// test when there is none).
void ReplaceAll(const std::string& path, const std::string& from, const std::string& to);

// What a writer killed in the middle of a commit leaves: one more row and
// the end mark past the rows the header counts.
void AppendUncommittedRow(const std::string& path);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CLI_TABLE_BYTES_H_
