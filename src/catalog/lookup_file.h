// LookupFile is the output stream behind the service lookup file
// "svclut.txt": opened (created or emptied) on demand, written line by line,
// kept open across calls. Lines are buffered and reach the file at the
// latest when it is closed. Write errors are not reported: the lookup file
// is a by-product the catalog never reads back.

#ifndef ORVANEL_CATALOG_LOOKUP_FILE_H_
#define ORVANEL_CATALOG_LOOKUP_FILE_H_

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
  // Creates or empties the file at path. false when it cannot be opened.
  bool Open(const std::string& path);
  // Appends bytes as they are; the caller supplies the line ends.
  void Append(const std::string& bytes);
  // Writes what is buffered and closes. Harmless when not open.
  void Close();

 private:
  void Flush();

  File* file_ = nullptr;
  uint64_t offset_ = 0;
  std::string pending_;
};

}  // namespace orvanel

#endif  // ORVANEL_CATALOG_LOOKUP_FILE_H_
