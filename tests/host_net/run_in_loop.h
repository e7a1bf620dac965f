#pragma once

#include <optional>

#include "core/task.h"
#include "tests/host_update/qt_core_app.h"

namespace trovik::testing {

// Runs a task on the Qt loop (where the network answers) until it finishes, at most maxMs;
// none when it did not finish.
template <typename T>
std::optional<T> runInLoop(Task<T> task, int maxMs = 10000) {
  qtCoreApp();
  task.start();
  if (!runLoopUntil([&] { return task.done(); }, maxMs)) return std::nullopt;
  return task.result();
}

}  // namespace trovik::testing
