#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/host_commands.h"
#include "core/listener_list.h"
#include "core/log.h"
#include "core/preference_store.h"

namespace trovik::app {

constexpr int LOW_BATTERY_MIN = 5;
constexpr int LOW_BATTERY_MAX = 50;
constexpr int LOW_BATTERY_DEFAULT = 20;

// The app's own preferences (not the rig's), each under its own key.
struct AppSettings {
  bool autoConnect = false;
  bool lowBatteryEnabled = true;
  int lowBatteryThreshold = LOW_BATTERY_DEFAULT;
  bool lowBatteryDismissed = false;
  bool advancedStealth = false;
  bool nativePromoDismissed = false;
  std::optional<std::string> tollivarShown;  // "yes", "no" or unset
  bool notifyReady = false;
  bool notifyCharged = false;
  bool notifyOnlyInBackground = false;
  bool operator==(const AppSettings&) const = default;
};

enum class AppSetting {
  AutoConnect,
  LowBatteryEnabled,
  LowBatteryThreshold,
  LowBatteryDismissed,
  AdvancedStealth,
  NativePromoDismissed,
  TollivarShown,
  NotifyReady,
  NotifyCharged,
  NotifyOnlyInBackground,
};
const char* settingKey(AppSetting field);

// What writeAppSetting stores: nothing removes the key; booleans become "1"/"0".
using SettingValue = std::variant<std::monostate, bool, int, std::string>;

// Settings that came from the community account: absent members leave local values alone.
struct RemoteAppSettings {
  std::optional<bool> autoConnect;
  std::optional<bool> lowBatteryEnabled;
  std::optional<double> lowBatteryThreshold;
  std::optional<bool> lowBatteryDismissed;
  std::optional<bool> advancedStealth;
  std::optional<bool> nativePromoDismissed;
  std::optional<std::string> tollivarShown;
};

enum class SettingsSource { Local, Remote };
using SettingsListener = std::function<void(const AppSettings&, SettingsSource)>;

// A finite number rounded (halves up) and clamped to 5–50; anything else gives 20.
int clampThreshold(double value);
int clampThreshold(const Json& value);

// The settings store over the preference store. Store failures are ignored: reads fall back
// to the defaults, writes are dropped. Listeners run in the order they subscribed; one that
// throws is logged and the others still run.
class AppSettingsStore {
 public:
  AppSettingsStore(PreferenceStore& prefs, Logger& log) : prefs_(prefs), log_(log) {}

  AppSettings read() const;
  void write(AppSetting field, const SettingValue& value);
  Subscription subscribe(SettingsListener listener);
  AppSettings applyRemote(const RemoteAppSettings& remote);

 private:
  void notify(SettingsSource source);

  PreferenceStore& prefs_;
  Logger& log_;
  ListenerList<void(const AppSettings&, SettingsSource)> listeners_;
};

}  // namespace trovik::app
