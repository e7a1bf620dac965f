/*
 * Fills the caller's buffer from getrandom, asking again for whatever is still missing, and aborts
 * the process rather than return a buffer that is only partly filled.
 */
#include "host/lib/system_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace trovik::host {

void SystemRandom::fill(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      std::perror("system random source");
      std::abort();
    }
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace trovik::host
