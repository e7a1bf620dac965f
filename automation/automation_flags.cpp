#include "automation/automation_flags.h"

namespace trovik::automation {

void AutomationFlags::write(const char* key, bool on) {
  prefs_.set(key, on ? "1" : "0");
  announce();
}

Subscription AutomationFlags::onChanged(std::function<void()> listener) {
  auto entry = std::make_shared<std::function<void()>>(std::move(listener));
  listeners_.push_back(entry);
  return Subscription([this, weak = std::weak_ptr(entry)] { std::erase(listeners_, weak.lock()); });
}

void AutomationFlags::announce() {
  const auto snapshot = listeners_;
  for (const auto& l : snapshot) (*l)();
}

}  // namespace trovik::automation
