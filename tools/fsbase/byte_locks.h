// Locks on ranges of an open file's bytes, taken and asked about as a
// table's writer signals itself (orvanel/writer_signals.h): the one place
// the tools, and the tests that play a writer, set such a lock up. None of
// them waits. (Asking is posix's alone, for the writer probe: see
// BytesWriteLocked in system.h.)
//
// On posix (Linux) the locks are open-file-description locks: they belong to
// the descriptor, so closing another descriptor of the same file in this
// process drops none of them, and another description in this process is
// refused as another process is. On Windows, LockFileEx.

#ifndef ORVANEL_TOOLS_FSBASE_BYTE_LOCKS_H_
#define ORVANEL_TOOLS_FSBASE_BYTE_LOCKS_H_

#include <cstdint>

namespace orvanel::fsbase {

// Takes an exclusive (write) lock on `length` bytes from `start` of the
// file open as `native` (a descriptor on posix, a HANDLE on Windows); false
// when another holds any of them.
bool LockBytes(intptr_t native, uint64_t start, uint64_t length);

}  // namespace orvanel::fsbase

#endif  // ORVANEL_TOOLS_FSBASE_BYTE_LOCKS_H_
