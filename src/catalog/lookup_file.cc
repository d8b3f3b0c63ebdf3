#include "catalog/lookup_file.h"

#include "platform/file.h"

namespace orvanel {

namespace {
// Lines are small; writing every few kilobytes keeps the file close to what
// was added without a system call per line.
const size_t kFlushThreshold = 8192;
}  // namespace

LookupFile::~LookupFile() { Close(); }

unsigned long LookupFile::Open(const std::string& path) {
  if (file_ != nullptr) return 0;
  if (closed_) {
    // The closed file went out as it was; this one is made from here on.
    closed_ = false;
    missing_lines_ = 0;
    missing_code_ = 0;
  }
  // Emptied only when it is a plain file: a link, pipe or device planted
  // at the name is refused (1920) and nothing is written through it.
  File* file = nullptr;
  const Status s = File::Open(path.c_str(), File::kCreateTruncate, &file);
  if (!s.ok()) return s.code();
  file_ = file;
  offset_ = 0;
  return 0;
}

void LookupFile::AppendLine(const std::string& bytes) {
  if (file_ == nullptr) return;
  pending_ += bytes;
  ++pending_lines_;
  // A write that fails keeps the lines buffered for the next try: a disk
  // that was full may have room again by then.
  if (pending_.size() >= kFlushThreshold) (void)Flush();
}

void LookupFile::LoseLine(unsigned long code) { Miss(1, code); }

void LookupFile::Miss(size_t lines, unsigned long code) {
  if (missing_lines_ == 0) missing_code_ = code;
  missing_lines_ += lines;
}

bool LookupFile::Flush() {
  if (pending_.empty()) return true;
  const Status s = file_->Write(offset_, pending_.data(), pending_.size());
  write_code_ = s.code();
  if (!s.ok()) return false;
  offset_ += pending_.size();
  pending_.clear();
  pending_lines_ = 0;
  return true;
}

void LookupFile::Close() {
  if (file_ == nullptr) {
    closed_ = true;
    return;
  }
  if (!Flush()) {
    Miss(pending_lines_, write_code_);
    pending_.clear();
    pending_lines_ = 0;
    // A write that failed part way may have left a piece of a line.
    (void)file_->Truncate(offset_);
  }
  delete file_;
  file_ = nullptr;
  closed_ = true;
}

}  // namespace orvanel
