#include "host/lib/heap_upkeep.h"

#include <malloc.h>

namespace trovik::host {

// Setting the threshold explicitly also turns off glibc's dynamic adjustment of it.
void mapLargeBlocksApart() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(LARGE_BLOCK_BYTES));
}

HeapTrimmer::HeapTrimmer() {
  timer_.callOnTimeout([] { malloc_trim(0); });
  timer_.start(HEAP_TRIM_INTERVAL);
}

}  // namespace trovik::host
