/*
 * Passes file operations on to the wrapped environment, injecting the faults a test has armed.
 * Each file opened here is put in a wrapper that asks the one shared FaultEnv before it reads or
 * writes, so the counts run across files in call order. Renames belong to no open file and are
 * decided in the environment itself.
 */
#include "crash/fault_env_helper.h"

#include <utility>

namespace orvanel_test {

using orvanel::File;
using orvanel::Status;

class FaultFile : public orvanel::FileWrapper {
 public:
  FaultFile(std::unique_ptr<File> target, FaultEnv* env)
      : FileWrapper(std::move(target)), env_(env) {}

  Status Read(uint64_t offset, void* buf, size_t n, size_t* got) override {
    // A one-byte read goes through whole, since half of it would be zero bytes, yet it still uses
    // up its number.
    if (env_->NextReadShort() && n > 1) n /= 2;
    return FileWrapper::Read(offset, buf, n, got);
  }
  Status Write(uint64_t offset, const void* buf, size_t n) override {
    Status s = env_->NextWrite();
    return s.ok() ? FileWrapper::Write(offset, buf, n) : s;
  }
  // Never mapped: see the header.
  char* MappedAt(uint64_t, size_t) override { return nullptr; }

 private:
  // Borrowed, so the environment must outlive every file it opened.
  FaultEnv* env_;
};

Status FaultEnv::NextWrite() {
  ++writes_;
  // With a fault at 3, sticky fails writes 3, 4, 5 and on; otherwise only 3 fails.
  bool fails =
      fail_write_at_ != 0 && (writes_ == fail_write_at_ || (sticky_ && writes_ > fail_write_at_));
  if (!fails) return Status();
  ++failed_writes_;
  return Status::FromCode(write_code_);
}

bool FaultEnv::NextReadShort() {
  ++reads_;
  return short_read_at_ != 0 && reads_ == short_read_at_;
}

Status FaultEnv::Wrapped(Status s, std::unique_ptr<File>* out) {
  // A failed open has no file to wrap.
  if (s.ok()) *out = std::make_unique<FaultFile>(std::move(*out), this);
  return s;
}

Status FaultEnv::OpenFile(const char* path, File::Mode mode, std::unique_ptr<File>* out) {
  return Wrapped(EnvWrapper::OpenFile(path, mode, out), out);
}

Status FaultEnv::OpenExclusive(const char* path, orvanel::File::Making making,
                               const orvanel::LockRange* ranges, size_t count,
                               std::unique_ptr<File>* out) {
  return Wrapped(EnvWrapper::OpenExclusive(path, making, ranges, count, out), out);
}

Status FaultEnv::RenameFile(const char* from, const char* to) {
  ++renames_;
  if (rename_code_ != 0) return Status::FromCode(rename_code_);
  return EnvWrapper::RenameFile(from, to);
}

const WriteFault kWriteFaults[4] = {
    {"DiskFullFromThen", 112, true},
    {"DiskFullOnce", 112, false},
    {"DeviceErrorFromThen", 1117, true},
    {"DeviceErrorOnce", 1117, false},
};

void PrintTo(const WriteFault& fault, std::ostream* os) { *os << fault.name; }

std::string WriteFaultName(const ::testing::TestParamInfo<WriteFault>& info) {
  return info.param.name;
}

}  // namespace orvanel_test
