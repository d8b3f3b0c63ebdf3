/*
 * Takes a table's data file and index together for one writer, or asks whether either is held
 * elsewhere. Both functions use the same ranges, converted once from the shared signal tables, so
 * the question tests the ranges Take would claim. The data file comes before the index in both.
 */
#include "xbase/table_lock.h"

#include <array>
#include <string>

#include "orvanel/writer_signals.h"
#include "platform/env.h"
#include "platform/file.h"
#include "xbase/file_status.h"

namespace orvanel {

namespace {

using orvanel_maintenance::kDataFileSignals;
using orvanel_maintenance::kIndexFileSignals;
using orvanel_maintenance::WriterSignal;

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

Status TableLock::Take(const std::string& data_path, const std::string& index_path,
                       File::Making making, std::unique_ptr<TableLock>* out, std::string* failed) {
  // Whatever lock *out held is let go of first, and a failure leaves it null.
  out->reset();
  std::string unused;
  if (failed == nullptr) failed = &unused;
  Env* env = Env::Current();
  std::unique_ptr<File> data;
  Status s =
      env->OpenExclusive(data_path.c_str(), making, kDataRanges.data(), kDataRanges.size(), &data);
  if (!s.ok()) {
    *failed = data_path;
    return s;
  }
  std::unique_ptr<File> index;
  const File::Making index_making = making == File::kMakeNew ? File::kMakeNew : File::kOpenOrMake;
  s = env->OpenExclusive(index_path.c_str(), index_making, kIndexRanges.data(), kIndexRanges.size(),
                         &index);
  if (!s.ok()) {
    *failed = index_path;
    // Returning destroys `data`, which lets go of the data file already taken, so a failure holds
    // neither. A data file newly made may stay on disk for the caller to remove, as Pack does.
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
      env->TestExclusive((base + ".dbf").c_str(), kDataRanges.data(), kDataRanges.size(), in_use);
  // A busy data file settles the answer; the index is asked about only when the data file is free.
  if (!s.ok() || *in_use) return s;
  return env->TestExclusive((base + ".cdx").c_str(), kIndexRanges.data(), kIndexRanges.size(),
                            in_use);
}

}  // namespace orvanel
