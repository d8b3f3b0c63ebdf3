#include "xbase/table_lock.h"

#include <string>

#include "platform/file.h"

namespace orvanel {

namespace {

// Where FoxPro-compatible engines look (xbase-format.md, "Locking"): the
// range an exclusive open holds, and the bytes an append and an index
// update take, far beyond the data of any table of that format.
const LockRange kDataRanges[] = {
    {0, 1000000000, true},
    {0x7FFFFFFE, 1, false},
};
const LockRange kIndexRanges[] = {
    {0x7FFFFFFE, 1, false},
};

template <size_t N>
constexpr size_t CountOf(const LockRange (&)[N]) {
  return N;
}

}  // namespace

unsigned long TableLock::Take(const std::string& data_path, const std::string& index_path,
                              bool create, TableLock** out, std::string* failed) {
  *out = nullptr;
  std::string unused;
  if (failed == nullptr) failed = &unused;
  File* data = nullptr;
  unsigned long err =
      File::OpenExclusive(data_path.c_str(), create, kDataRanges, CountOf(kDataRanges), &data);
  if (err != 0) {
    *failed = data_path;
    return err;
  }
  File* index = nullptr;
  err = File::OpenExclusive(index_path.c_str(), true, kIndexRanges, CountOf(kIndexRanges), &index);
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
  unsigned long err =
      File::TestExclusive((base + ".dbf").c_str(), kDataRanges, CountOf(kDataRanges), in_use);
  if (err != 0 || *in_use) return err;
  return File::TestExclusive((base + ".cdx").c_str(), kIndexRanges, CountOf(kIndexRanges), in_use);
}

}  // namespace orvanel
