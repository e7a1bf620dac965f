#pragma once

#include <functional>

#include "core/host_commands.h"
#include "core/listener_list.h"
#include "core/preference_store.h"

namespace trovik::automation {

inline constexpr const char* REMOTE_ENABLED_KEY = "switch2_remote_enabled";
inline constexpr const char* LOCAL_ENABLED_KEY = "switch2_local_enabled";
// Announced after every write of either flag.
inline constexpr const char* REMOTE_EVENT = "switch2-remote-changed";

// The two switches of the automation channels, stored as "1"/"0" (absent or unreadable is
// off). Every write is announced to the listeners, whatever the store did with it.
class AutomationFlags {
 public:
  explicit AutomationFlags(PreferenceStore& prefs) : prefs_(prefs) {}

  bool readRemoteEnabled() const { return isOn(REMOTE_ENABLED_KEY); }
  bool readCloudEnabled() const { return readRemoteEnabled(); }
  bool readLocalEnabled() const { return isOn(LOCAL_ENABLED_KEY); }
  void writeRemoteEnabled(bool on) { write(REMOTE_ENABLED_KEY, on); }
  void writeCloudEnabled(bool on) { writeRemoteEnabled(on); }
  void writeLocalEnabled(bool on) { write(LOCAL_ENABLED_KEY, on); }

  Subscription onChanged(std::function<void()> listener);
  // Tells the listeners the flags may have changed (a write elsewhere, another page).
  void announce();

 private:
  bool isOn(const char* key) const { return prefs_.get(key) == std::optional<std::string>("1"); }
  void write(const char* key, bool on);

  PreferenceStore& prefs_;
  ListenerList<void()> listeners_;
};

}  // namespace trovik::automation
