#pragma once

#include <list>

#include "core/task.h"

namespace trovik {

// Owns fire-and-forget work of one object: each task starts at once and is destroyed (so
// cancelled) with the set, so no coroutine outlives the object whose members it touches.
// Finished tasks are dropped on the next spawn; an exception that ended one is logged.
class TaskSet {
 public:
  TaskSet() = default;
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;

  void spawn(Task<void> task) {
    tasks_.remove_if([](const Task<void>& t) { return t.done(); });
    tasks_.push_back(std::move(task));
    tasks_.back().start();
  }
  std::size_t running() const {
    std::size_t n = 0;
    for (const auto& t : tasks_) n += t.done() ? 0 : 1;
    return n;
  }

 private:
  std::list<Task<void>> tasks_;
};

}  // namespace trovik
