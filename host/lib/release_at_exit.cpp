#include "host/lib/release_at_exit.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/page_contract.h"

namespace trovik::host {

namespace {

// Starts the task and runs the event loop until it is done or the limit has passed. A task
// still waiting then must outlive this step (the process ends anyway), so it is kept where
// nothing destroys it.
template <typename T>
void runUntilDone(std::unique_ptr<Task<T>> task, std::chrono::milliseconds limit) {
  task->start();
  if (!task->done()) {
    QEventLoop loop;
    QTimer check;  // the task's end is looked for; nothing signals it to Qt
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (task->done()) loop.quit();
    });
    check.start(20);
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
  }
  static auto* unfinished = new std::vector<std::unique_ptr<Task<T>>>();
  if (!task->done()) unfinished->push_back(std::move(task));
}

}  // namespace

void releaseRigLink(CommandTable& commands, std::chrono::milliseconds limit) {
  runUntilDone(std::make_unique<Task<CommandResult>>(
                   commands.invoke(app::CMD_RIG_DISCONNECT, Json::object())),
               limit);
}

void finishBeforeExit(Task<void> step, std::chrono::milliseconds limit) {
  runUntilDone(std::make_unique<Task<void>>(std::move(step)), limit);
}

}  // namespace trovik::host
