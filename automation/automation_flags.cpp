/*
 * Saves the switches and tells the listeners.
 */
#include "automation/automation_flags.h"

namespace trovik::automation {

void AutomationFlags::write(const char* key, bool on) {
  prefs_.set(key, on ? "1" : "0");
  // Comes after the save because listeners get no value and must read the flags again.
  announce();
}

Subscription AutomationFlags::onChanged(std::function<void()> listener) {
  return listeners_.add(std::move(listener));
}

void AutomationFlags::announce() {
  listeners_.notify();
}

}  // namespace trovik::automation
