#pragma once

#include <gtest/gtest.h>

#include "core/task.h"
#include "core/virtual_clock.h"

namespace trovik::testing {

// Starts a task and moves the virtual clock from timer to timer until it finishes or no
// timer is left (then the test fails: the task waits on something nobody will deliver).
template <typename T>
T runToCompletion(VirtualClock& clock, Task<T> task) {
  task.start();
  while (!task.done() && clock.nextDeadline() >= 0) clock.advanceTo(clock.nextDeadline());
  if (!task.done()) {
    ADD_FAILURE() << "task is still waiting and no timer is pending";
    std::abort();
  }
  return task.result();
}

}  // namespace trovik::testing
