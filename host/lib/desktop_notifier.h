#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/alerts/notifier.h"

// The application's system notifications on the desktop (freedesktop notifications), where a
// newer notification replaces the shown one with the same tag. The desktop has no
// per-program permission to ask for: the first request is granted.
namespace trovik::host {

class DesktopNotifier final : public app::Notifier {
 public:
  app::NotificationPermission permission() const override { return permission_; }
  void requestPermission(std::function<void(app::NotificationPermission)> done) override;
  void show(const app::SystemNotification& notification) override;

 private:
  app::NotificationPermission permission_ = app::NotificationPermission::Undecided;
  // Shared with replies that may arrive after the notifier is gone.
  std::shared_ptr<std::map<std::string, unsigned>> shownByTag_ =
      std::make_shared<std::map<std::string, unsigned>>();
};

}  // namespace trovik::host
