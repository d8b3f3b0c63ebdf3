/*
 * Fills a buffer from the kernel's random source, looping because getrandom may be interrupted or
 * give fewer bytes than asked.
 */
#include <errno.h>
#include <string.h>
#include <sys/random.h>

#include <string>

#include "base/failure.h"
#include "signing/os_random.h"

namespace orvanel_cli {

void OsRandomBytes(uint8_t* out, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failed(std::string("no random bytes from the system: ") + strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace orvanel_cli
