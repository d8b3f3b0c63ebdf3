#include <windows.h>
// The headers below take their types from windows.h, so it comes first.
#include <bcrypt.h>

#include "base/failure.h"
#include "signing/os_random.h"

namespace orvanel_cli {

void OsRandomBytes(uint8_t* out, size_t size) {
  if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) !=
      0) {
    Failed("no random bytes from the system");
  }
}

}  // namespace orvanel_cli
