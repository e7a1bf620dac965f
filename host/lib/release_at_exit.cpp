#include "host/lib/release_at_exit.h"

#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/page_contract.h"

namespace trovik::host {

void releaseRigLink(CommandTable& commands, std::chrono::milliseconds limit) {
  auto task = std::make_unique<Task<CommandResult>>(
      commands.invoke(app::CMD_RIG_DISCONNECT, Json::object()));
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
  // Still waiting on the radio: its frame must outlive this step (the process ends anyway),
  // so it is kept where nothing destroys it.
  static auto* unfinished = new std::vector<std::unique_ptr<Task<CommandResult>>>();
  if (!task->done()) unfinished->push_back(std::move(task));
}

}  // namespace trovik::host
