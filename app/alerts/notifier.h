#pragma once

#include <functional>
#include <string>

namespace trovik::app {

enum class NotificationPermission { Undecided, Granted, Denied };

struct SystemNotification {
  std::string title;
  std::string body;
  std::string tag;  // a newer notification with the same tag replaces the older one
  bool operator==(const SystemNotification&) const = default;
};

// System notifications as the host offers them. Failures are the host's to log; callers
// never see them.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual NotificationPermission permission() const = 0;
  // Asks the user (or the system) once; `done` receives the decision.
  virtual void requestPermission(std::function<void(NotificationPermission)> done) = 0;
  virtual void show(const SystemNotification& notification) = 0;
};

}  // namespace trovik::app
