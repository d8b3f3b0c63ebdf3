/*
 * Locks a range of a file's bytes exclusively through an open handle, failing at once when the
 * range is held elsewhere.
 */
#include <windows.h>

#include <cstring>

#include "fsbase/byte_locks.h"

namespace orvanel::fsbase {

bool LockBytes(intptr_t native, uint64_t start, uint64_t length) {
  OVERLAPPED at;
  std::memset(&at, 0, sizeof at);
  // The 64-bit start goes in two halves: 0x7FFFFFFE gives Offset 0x7FFFFFFE and OffsetHigh 0.
  at.Offset = static_cast<DWORD>(start);
  at.OffsetHigh = static_cast<DWORD>(start >> 32);
  return LockFileEx(reinterpret_cast<HANDLE>(native),
                    LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    static_cast<DWORD>(length), static_cast<DWORD>(length >> 32), &at) != 0;
}

}  // namespace orvanel::fsbase
