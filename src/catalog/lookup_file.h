// LookupFile is the output stream behind the service lookup file
// "svclut.txt": opened (created or emptied) on demand, written line by line,
// kept open across calls. Lines are buffered and reach the file at the
// latest when it is closed.
//
// Failures are not reported to the Add that wrote the line, but no line is
// lost unnoticed: a line that could not be written stays buffered and is
// tried again, and one that never reached the file (the file could not be
// opened, or the last write before closing failed) is counted until the
// file begins anew. Packaging refuses to ship a lookup file with lines
// missing.

#ifndef ORVANEL_CATALOG_LOOKUP_FILE_H_
#define ORVANEL_CATALOG_LOOKUP_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvanel {

class File;

class LookupFile {
 public:
  LookupFile() = default;
  ~LookupFile();  // closes
  LookupFile(const LookupFile&) = delete;
  LookupFile& operator=(const LookupFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  // Creates or empties the file at path: 0, or the system error code of why
  // it cannot be opened. The first open after Close begins the file anew:
  // lines missing from the closed file are no longer counted.
  unsigned long Open(const std::string& path);
  // Appends one line to the open file, its bytes as they are; the caller
  // supplies the line ends.
  void AppendLine(const std::string& bytes);
  // Counts a line that was never handed over: the file could not be
  // opened. `code` is the system error code of why.
  void LoseLine(unsigned long code);
  // Writes what is buffered and closes; what cannot be written then is
  // counted as missing, and the file is cut back to its last whole line.
  // Harmless when not open.
  void Close();

  // Lines of the current file that did not reach it, and the system error
  // code of the first of them (0 when none is missing).
  size_t missing_lines() const { return missing_lines_; }
  unsigned long missing_code() const { return missing_code_; }

 private:
  bool Flush();
  void Miss(size_t lines, unsigned long code);

  File* file_ = nullptr;
  uint64_t offset_ = 0;  // the end of what reached the file
  std::string pending_;
  size_t pending_lines_ = 0;
  bool closed_ = false;  // Close ended the file; the next Open begins anew
  size_t missing_lines_ = 0;
  unsigned long missing_code_ = 0;
  unsigned long write_code_ = 0;  // of the last failed write
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_LOOKUP_FILE_H_
