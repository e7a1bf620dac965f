#pragma once

#include <functional>
#include <vector>

#include "app/alerts/notifier.h"
#include "app/alerts/update_channel.h"

namespace trovik::app {

// A notifier that answers permission requests with `answer` and keeps what it was shown.
class FakeNotifier final : public Notifier {
 public:
  NotificationPermission permission() const override { return state; }
  void requestPermission(std::function<void(NotificationPermission)> done) override {
    ++requests;
    state = answer;
    done(state);
  }
  void show(const SystemNotification& n) override { shown.push_back(n); }

  NotificationPermission state = NotificationPermission::Undecided;
  NotificationPermission answer = NotificationPermission::Granted;
  int requests = 0;
  std::vector<SystemNotification> shown;
};

// An update channel with a fixed manifest whose install reports 200 bytes in two chunks.
class FakeChannel final : public UpdateChannel {
 public:
  Task<Result<std::string>> fetchManifest() override { co_return manifest; }
  Task<Result<void>> installPackage(UpdatePackage, DownloadListener progress) override {
    progress({DownloadEvent::Kind::Started, 200});
    progress({DownloadEvent::Kind::Chunk, 50});
    percentSeenMidway = midway ? midway() : -1;
    progress({DownloadEvent::Kind::Chunk, 150});
    co_return installResult;
  }
  Result<std::string> manifest = fail("unreachable");
  Result<void> installResult = fail("signature does not match the update key");
  std::function<int()> midway;
  int percentSeenMidway = -1;
};

}  // namespace trovik::app
