/*
 * Tells whether a table is being written by testing the byte ranges WriterSignalsOf lists for its
 * kind. The first range found locked settles it; a file that cannot be opened counts as not held.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

#include "fsbase/system.h"
#include "fsbase/writer_probe.h"
#include "orvanel/writer_signals.h"

namespace orvanel::fsbase {

bool WriterHolds(const char* path, TableFileKind kind) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t n = 0;
  const orvanel_maintenance::WriterSignal* signals = WriterSignalsOf(kind, &n);
  bool held = false;
  for (size_t i = 0; i < n && !held; ++i) {
    held = BytesWriteLocked(fd, signals[i].offset, signals[i].length);
  }
  close(fd);
  return held;
}

// Renaming over an open file always works on posix.
bool HeldAgainstReplacing(const char*) { return false; }

}  // namespace orvanel::fsbase
