#pragma once

#include <cstddef>

// The web view composites in software: every frame allocates and frees buffers the size of
// the window. glibc raises its mmap threshold to the size of each mapped block it frees, so
// after the first frames these buffers come from the heap instead, which fragments and is
// never given back (about 15 MiB more resident after a minute on a 460×900 window). A fixed
// threshold keeps every block of at least `LARGE_BLOCK_BYTES` in a mapping of its own,
// returned to the system when freed.
namespace trovik::host {

inline constexpr std::size_t LARGE_BLOCK_BYTES = 512 * 1024;

// Call first in main, before any thread starts.
void mapLargeBlocksApart();

}  // namespace trovik::host
