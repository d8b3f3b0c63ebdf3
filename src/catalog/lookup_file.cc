#include "catalog/lookup_file.h"

#include "platform/file.h"

namespace orvanel {

namespace {
// Lines are small; writing every few kilobytes keeps the file close to what
// was added without a system call per line.
const size_t kFlushThreshold = 8192;
}  // namespace

LookupFile::~LookupFile() { Close(); }

bool LookupFile::Open(const std::string& path) {
  Close();
  File* file = nullptr;
  if (File::Open(path.c_str(), File::kCreateTruncate, &file) != 0) return false;
  file_ = file;
  offset_ = 0;
  return true;
}

void LookupFile::Append(const std::string& bytes) {
  if (file_ == nullptr) return;
  pending_ += bytes;
  if (pending_.size() >= kFlushThreshold) Flush();
}

void LookupFile::Flush() {
  if (pending_.empty()) return;
  if (file_->Write(offset_, pending_.data(), pending_.size()) == 0) {
    offset_ += pending_.size();
  }
  pending_.clear();
}

void LookupFile::Close() {
  if (file_ == nullptr) return;
  Flush();
  delete file_;
  file_ = nullptr;
}

}  // namespace orvanel
