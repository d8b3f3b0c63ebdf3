#include "xbase/table_lock.h"

#include <string>

#include "platform/file.h"
#include "platform/system_error.h"
#include "xbase/file_status.h"
#include "platform/env.h"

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

Status TableLock::Take(const std::string& data_path, const std::string& index_path, bool create,
                       std::unique_ptr<TableLock>* out, std::string* failed) {
  out->reset();
  std::string unused;
  if (failed == nullptr) failed = &unused;
  std::unique_ptr<File> data;
  Status s = Env::Current()->OpenExclusive(data_path.c_str(), create, kDataRanges, CountOf(kDataRanges),
                                &data);
  if (!s.ok()) {
    *failed = data_path;
    return s;
  }
  std::unique_ptr<File> index;
  s = Env::Current()->OpenExclusive(index_path.c_str(), true, kIndexRanges, CountOf(kIndexRanges), &index);
  if (!s.ok()) {
    *failed = index_path;
    return s;
  }
  out->reset(new TableLock(std::move(data), std::move(index)));
  return Status();
}

Status TableInUse(const char* name, bool* in_use) {
  *in_use = false;
  if (name == nullptr) return InvalidParameter();
  const std::string base = name;
  Env* env = Env::Current();
  Status s =
      env->TestExclusive((base + ".dbf").c_str(), kDataRanges, CountOf(kDataRanges), in_use);
  if (!s.ok() || *in_use) return s;
  return env->TestExclusive((base + ".cdx").c_str(), kIndexRanges, CountOf(kIndexRanges), in_use);
}

}  // namespace orvanel
