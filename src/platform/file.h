// The operating-system seam for files that the library reads and writes in
// place: table data files, their indexes and the service lookup file.
//
// Paths are given as the catalog forms them, with "\" between a directory and
// a name; the posix half turns every "\" into "/" before it calls the system.
// Every failure is reported as a Windows system error code (0 = success) on
// both platforms, so that messages carry the same numbers everywhere.

#ifndef ORVANEL_PLATFORM_FILE_H_
#define ORVANEL_PLATFORM_FILE_H_

#include <cstddef>
#include <cstdint>

namespace orvanel {

class File {
 public:
  enum Mode {
    kReadOnly,       // existing file, reading only
    kReadWrite,      // existing file, reading and writing
    kCreateTruncate  // created, or emptied when it exists; reading and writing
  };

  // Opens `path`. On success stores a new File in *out and returns 0; else
  // returns the system error code and stores null.
  static unsigned long Open(const char* path, Mode mode, File** out);

  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes

  // Reads up to n bytes at offset; *got receives how many were read (fewer
  // only at the end of the file).
  unsigned long Read(uint64_t offset, void* buf, size_t n, size_t* got);
  // Writes all n bytes at offset, extending the file where needed.
  unsigned long Write(uint64_t offset, const void* buf, size_t n);
  unsigned long Size(uint64_t* size);
  unsigned long Truncate(uint64_t size);
  // Forces what was written to the device.
  unsigned long Sync();

 private:
  struct Rep;
  explicit File(Rep* rep);
  Rep* rep_;
};

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_FILE_H_
