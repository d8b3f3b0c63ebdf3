// A seam that fails on demand, for what a real system fails only now and
// then: the n-th write of a file, a rename, a read that comes back short.
// Put in place with orvanel::ScopedEnv around the code under test.
//
// Every File it opens stores through Write, never through a mapping: a
// store into a mapped page is no call the seam sees, so a fault could not
// reach it. The code under test therefore takes the writing path that a
// file system refusing the mapping gives it; the small real disk of
// table_disk_full_test.cc covers the mapped path.

#ifndef ORVANEL_TESTS_CRASH_FAULT_ENV_HELPER_H_
#define ORVANEL_TESTS_CRASH_FAULT_ENV_HELPER_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "platform/env.h"

namespace orvanel_test {

class FaultEnv : public orvanel::EnvWrapper {
 public:
  FaultEnv() : EnvWrapper(orvanel::Env::Default()) {}

  // Writes are counted from 1 over every file opened through this seam;
  // the `nth` and, when `sticky`, every later one fails with `code` (112
  // for a full disk, 1117 for a device error) without writing anything.
  void FailWrites(size_t nth, unsigned long code, bool sticky) {
    fail_write_at_ = nth;
    write_code_ = code;
    sticky_ = sticky;
  }
  // Every rename from now on fails with `code`, the files left as they were.
  void FailRenames(unsigned long code) { rename_code_ = code; }
  // The `nth` read (counted as writes are) gives only half the bytes it
  // asked for, as if the file ended there.
  void ShortenRead(size_t nth) { short_read_at_ = nth; }
  // Ends every fault; the counts go on.
  void Heal() {
    fail_write_at_ = 0;
    rename_code_ = 0;
    short_read_at_ = 0;
  }

  size_t writes() const { return writes_; }
  size_t reads() const { return reads_; }
  size_t failed_writes() const { return failed_writes_; }
  size_t renames() const { return renames_; }

  orvanel::Status OpenFile(const char* path, orvanel::File::Mode mode,
                           std::unique_ptr<orvanel::File>* out) override;
  orvanel::Status OpenExclusive(const char* path, orvanel::File::Making making,
                                const orvanel::LockRange* ranges, size_t count,
                                std::unique_ptr<orvanel::File>* out) override;
  orvanel::Status RenameFile(const char* from, const char* to) override;

 private:
  friend class FaultFile;
  // The failure the next write gives, or success to let it through.
  orvanel::Status NextWrite();
  // True when the next read is to come back short.
  bool NextReadShort();
  orvanel::Status Wrapped(orvanel::Status s, std::unique_ptr<orvanel::File>* out);

  size_t writes_ = 0;
  size_t reads_ = 0;
  size_t failed_writes_ = 0;
  size_t renames_ = 0;
  size_t fail_write_at_ = 0;
  unsigned long write_code_ = 0;
  bool sticky_ = false;
  unsigned long rename_code_ = 0;
  size_t short_read_at_ = 0;
};

// A fault for FailWrites, for the tests that run once with each.
struct WriteFault {
  const char* name;
  unsigned long code;  // 112: the disk is full; 1117: the device failed
  bool sticky;         // every later write fails too (a disk stays full)
};

// A disk that fills and a device that fails, each for one write and from
// then on.
extern const WriteFault kWriteFaults[4];

// A test instance is named after its fault.
void PrintTo(const WriteFault& fault, std::ostream* os);
std::string WriteFaultName(const ::testing::TestParamInfo<WriteFault>& info);

}  // namespace orvanel_test

#endif  // ORVANEL_TESTS_CRASH_FAULT_ENV_HELPER_H_
