#pragma once

#include <QTimer>
#include <chrono>
#include <cstddef>

// Keeps the host's heap from holding memory it no longer uses.
//
// The web view composites in software: every frame allocates and frees buffers the size of
// the window. glibc raises its mmap threshold to the size of each mapped block it frees, so
// after the first frames these buffers come from the heap instead, which fragments and is
// never given back (about 15 MiB more resident after a minute on a 460×900 window). A fixed
// threshold keeps every block of at least `LARGE_BLOCK_BYTES` in a mapping of its own,
// returned to the system when freed.
//
// Free memory inside the heaps of the web engine's many threads is not given back either
// until something trims them; `HeapTrimmer` does so now and then (about 5 MiB after start-up).
namespace trovik::host {

inline constexpr std::size_t LARGE_BLOCK_BYTES = std::size_t{512} * 1024;
inline constexpr std::chrono::seconds HEAP_TRIM_INTERVAL{10};

// Call first in main, before any thread starts.
void mapLargeBlocksApart();

// Gives the free pages of every heap back to the system every `HEAP_TRIM_INTERVAL` on the
// thread's event loop, for as long as it lives.
class HeapTrimmer {
 public:
  HeapTrimmer();

 private:
  QTimer timer_;
};

}  // namespace trovik::host
