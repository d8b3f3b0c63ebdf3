/*
 * Gives false for a name that is no table file, and otherwise leaves the answer to the platform's
 * WriterHolds.
 */
#include "fsbase/writer_probe.h"

#include "fsbase/catalog_files.h"
#include "fsbase/system.h"

namespace orvanel::fsbase {

bool HeldByWriter(const char* path) {
  const TableFileKind kind = TableFileKindOf(path);
  return kind != TableFileKind::kNone && WriterHolds(path, kind);
}

}  // namespace orvanel::fsbase
