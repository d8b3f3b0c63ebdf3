#include "xbase/table_lock.h"

#include <array>
#include <string>

#include "platform/file.h"
#include "xbase/writer_signals.h"

namespace orvanel {

namespace {

// The seam takes the signals as its own ranges.
template <size_t N>
std::array<LockRange, N> Ranges(const WriterSignal (&signals)[N]) {
  std::array<LockRange, N> ranges{};
  for (size_t i = 0; i < N; ++i) {
    ranges[i] = LockRange{signals[i].offset, signals[i].length, signals[i].covers_data};
  }
  return ranges;
}

const auto kDataRanges = Ranges(kDataFileSignals);
const auto kIndexRanges = Ranges(kIndexFileSignals);

}  // namespace

unsigned long TableLock::Take(const std::string& data_path, const std::string& index_path,
                              bool create, TableLock** out, std::string* failed) {
  *out = nullptr;
  std::string unused;
  if (failed == nullptr) failed = &unused;
  File* data = nullptr;
  unsigned long err =
      File::OpenExclusive(data_path.c_str(), create, kDataRanges.data(), kDataRanges.size(),
                          &data);
  if (err != 0) {
    *failed = data_path;
    return err;
  }
  File* index = nullptr;
  err = File::OpenExclusive(index_path.c_str(), true, kIndexRanges.data(), kIndexRanges.size(),
                            &index);
  if (err != 0) {
    delete data;
    *failed = index_path;
    return err;
  }
  *out = new TableLock(data, index);
  return 0;
}

TableLock::~TableLock() {
  // The index first: the reverse of taking.
  delete index_;
  delete data_;
}

unsigned long TableInUse(const char* name, bool* in_use) {
  *in_use = false;
  if (name == nullptr) return 87;  // ERROR_INVALID_PARAMETER
  const std::string base = name;
  unsigned long err = File::TestExclusive((base + ".dbf").c_str(), kDataRanges.data(),
                                          kDataRanges.size(), in_use);
  if (err != 0 || *in_use) return err;
  return File::TestExclusive((base + ".cdx").c_str(), kIndexRanges.data(), kIndexRanges.size(),
                             in_use);
}

}  // namespace orvanel
