#include "fsbase/table_claim.h"

#include "fsbase/catalog_files.h"
#include "fsbase/system.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

using orvanel_maintenance::kDataFileSignals;
using orvanel_maintenance::kIndexFileSignals;
using orvanel_maintenance::WriterSignal;

const WriterSignal* WriterSignalsOf(TableFileKind kind, size_t* count) {
  if (kind == TableFileKind::kData) {
    *count = sizeof kDataFileSignals / sizeof kDataFileSignals[0];
    return kDataFileSignals;
  }
  *count = sizeof kIndexFileSignals / sizeof kIndexFileSignals[0];
  return kIndexFileSignals;
}

namespace {

// Every signal of the file `name` names: a data file's or an index's.
bool TakeSignals(intptr_t handle, const char* name) {
  if (!TakeWholeFileSignal(handle)) return false;
  size_t n = 0;
  const WriterSignal* signals = WriterSignalsOf(TableFileKindOf(name), &n);
  for (size_t i = 0; i < n; ++i) {
    if (!TakeRangeSignal(handle, signals[i])) return false;
  }
  return true;
}

}  // namespace

TableClaim::Result TableClaim::Claim(const Dir& dir, const char* name) {
  Release();
  intptr_t handle = -1;
  const Result opened = OpenToClaim(dir, name, &handle);
  if (opened != Result::kClaimed) return opened;
  if (!TakeSignals(handle, name)) {
    CloseNative(handle);
    return Result::kInUse;
  }
  handle_ = handle;
  own_handle_ = true;
  return Result::kClaimed;
}

TableClaim::Result TableClaim::ClaimOpen(const Dir&, const char* name, intptr_t native) {
  Release();
  if (!TakeSignals(native, name)) return Result::kInUse;
  handle_ = native;
  own_handle_ = false;
  return Result::kClaimed;
}

void TableClaim::Release() {
  // Closing the handle lets go of every signal taken on it; a staged file's
  // handle belongs to its FreshFile, so its signals go with it.
  if (handle_ != -1 && own_handle_) CloseNative(handle_);
  handle_ = -1;
  own_handle_ = false;
}

}  // namespace orvanel::fsbase
