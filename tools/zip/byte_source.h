// Random access to the bytes of an archive, whether it is a file on disk or
// a buffer in memory (the fuzzing harness, tests). Readers ask only for
// ranges they have checked against Size(), so a lying archive can never make
// them read or allocate more than the source holds.

#ifndef ORVANEL_TOOLS_ZIP_BYTE_SOURCE_H_
#define ORVANEL_TOOLS_ZIP_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fsbase/message.h"

namespace orvanel::zip {

class ByteSource {
 public:
  ByteSource() = default;
  // Reads from memory that outlives the source.
  ByteSource(const void* data, size_t size)
      : data_(static_cast<const unsigned char*>(data)), size_(size) {}
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Reads from the file at path (UTF-8) instead.
  bool OpenFile(const char* path, fsbase::Message* error);
  // Reads from the open stream f, which the source closes; path names it in
  // messages.
  bool Adopt(std::FILE* f, const char* path, fsbase::Message* error);

  uint64_t Size() const { return size_; }
  // How many bytes ReadAt has delivered: what a refusal cost.
  uint64_t bytes_read() const { return bytes_read_; }
  // Reads exactly n bytes at offset; false if the range is not inside the
  // source or the read fails.
  bool ReadAt(uint64_t offset, void* dst, size_t n);

 private:
  const unsigned char* data_ = nullptr;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  uint64_t bytes_read_ = 0;
};

}  // namespace orvanel::zip

#endif  // ORVANEL_TOOLS_ZIP_BYTE_SOURCE_H_
