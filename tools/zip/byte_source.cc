/*
 * Serves bytes at any offset from either a memory buffer or an open stream, with one range check
 * in front of both; a non-null file_ selects the stream.
 */
#include "zip/byte_source.h"

#include <cstring>

#include "fsbase/file_util.h"

namespace orvanel::zip {

using fsbase::LastErrorText;
using fsbase::Message;
using fsbase::SeekTo;
using fsbase::Tell;

ByteSource::~ByteSource() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ByteSource::OpenFile(const char* path, Message* error) {
  std::FILE* f = fsbase::OpenFile(path, "rb");
  if (f == nullptr) {
    error->Set() << "cannot open " << path << ": " << LastErrorText();
    return false;
  }
  return Adopt(f, path, error);
}

// The stream f is closed on failure too, so the caller gives it up either way; the source then
// still holds what it had before.
bool ByteSource::Adopt(std::FILE* f, const char* path, Message* error) {
  // The size is taken from the open stream, not from the name, so that it
  // belongs to the very file we read.
  int64_t size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = Tell(f);
  if (size < 0) {
    error->Set() << "cannot read " << path << ": " << LastErrorText();
    std::fclose(f);
    return false;
  }
  if (file_ != nullptr) std::fclose(file_);
  file_ = f;
  data_ = nullptr;
  size_ = static_cast<uint64_t>(size);
  return true;
}

bool ByteSource::ReadAt(uint64_t offset, void* dst, size_t n) {
  // Subtracting after the first test cannot wrap, as offset + n could: with size_ 10, offset 8 and
  // n 3, 3 > 2 refuses.
  if (offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  bytes_read_ += n;
  if (file_ == nullptr) {
    std::memcpy(dst, data_ + offset, n);
    return true;
  }
  return SeekTo(file_, offset) && std::fread(dst, 1, n, file_) == n;
}

}  // namespace orvanel::zip
