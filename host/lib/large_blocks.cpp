#include "host/lib/large_blocks.h"

#include <malloc.h>

namespace trovik::host {

// Setting the threshold explicitly also turns off glibc's dynamic adjustment of it.
void mapLargeBlocksApart() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BLOCK_BYTES));
}

}  // namespace trovik::host
