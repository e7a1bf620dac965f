#pragma once

#include "core/clock.h"
#include "core/task.h"

namespace trovik::app {

// Runs a rig operation on the next loop turn. Operations started from a patch listener
// patch the record themselves; deferring them lets the patch being handled reach every
// listener (and the page) before the patches it causes.
inline Task<void> onNextTurn(Clock& clock, Task<bool> operation) {
  co_await sleepFor(clock, Duration{0});
  const bool ok = co_await operation;
  (void)ok;  // the operation logs its own failure
}

}  // namespace trovik::app
