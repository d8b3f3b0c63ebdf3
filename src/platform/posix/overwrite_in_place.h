// Whether a store into a shared mapping of a file can be kept from ever
// needing a block that the file system would have to find: a full disk
// then fails a write call cleanly, where a store over a missing block
// would raise SIGBUS.

#ifndef ORVANEL_PLATFORM_POSIX_OVERWRITE_IN_PLACE_H_
#define ORVANEL_PLATFORM_POSIX_OVERWRITE_IN_PLACE_H_

#include <cstdint>

namespace orvanel {

// True when the file system holding `fd` overwrites a block in place (ext2,
// ext3, ext4, XFS, tmpfs; copy-on-write and network file systems are
// refused, as is any other) and the first `size` bytes of the file now
// each have a block of their own: holes are filled and, on XFS, blocks
// shared with a reflinked copy are unshared. False with the file as it was
// (apart from blocks given to holes) otherwise.
bool BackInPlace(int fd, uint64_t size);

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_POSIX_OVERWRITE_IN_PLACE_H_
