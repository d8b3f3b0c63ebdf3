// Which files this process holds as their exclusive writer. The system's
// signals cannot tell a holder in this process from one elsewhere, and the
// two call for different answers: a holder elsewhere may let go soon, one
// here cannot while this thread waits for it.

#ifndef ORVANEL_PLATFORM_WRITER_REGISTRY_H_
#define ORVANEL_PLATFORM_WRITER_REGISTRY_H_

#include <cstdint>

namespace orvanel {

// A file as the system knows it, whatever name it was opened by.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
};

// Records `id` as held by a writer of this process; false when it already
// is.
bool ClaimWriter(const FileIdentity& id);
void ReleaseWriter(const FileIdentity& id);
bool WriterHeldHere(const FileIdentity& id);

// The wait File::SetExclusiveWait sets, in milliseconds.
unsigned ExclusiveWaitMilliseconds();

}  // namespace orvanel

#endif  // ORVANEL_PLATFORM_WRITER_REGISTRY_H_
