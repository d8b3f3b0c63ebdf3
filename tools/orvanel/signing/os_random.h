// Random bytes straight from the operating system (getrandom on Linux,
// the system's generator on Windows). Keys are made from these rather than
// from libgcrypt's own pool: on Windows that pool first gathers entropy
// from network statistics and performance counters, which can block
// indefinitely where those services are slow to answer.

#ifndef ORVANEL_TOOLS_ORVANEL_SIGNING_OS_RANDOM_H_
#define ORVANEL_TOOLS_ORVANEL_SIGNING_OS_RANDOM_H_

#include <cstddef>
#include <cstdint>

namespace orvanel_cli {

// Fills `out`; a Failure (exit 1) when the system gives no random bytes.
void OsRandomBytes(uint8_t* out, size_t size);

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_SIGNING_OS_RANDOM_H_
