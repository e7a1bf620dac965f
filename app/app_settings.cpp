/*
 * Stores the app's preferences as text in the preference store and rebuilds a whole AppSettings
 * from that text on every read, so nothing is cached here. There are two ways in: write changes
 * one field, and applyRemote takes a partial set. Both store first and notify afterwards, because
 * notify reads the store again to build what listeners receive. The source passed along lets a
 * listener tell a local change from one that arrived from the account.
 */
#include "app/app_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace trovik::app {
namespace {

struct FieldKey {
  AppSetting field;
  const char* key;
};
// A new AppSetting needs a row here, otherwise settingKey falls through to its last return and the
// field has no key of its own.
constexpr FieldKey KEYS[] = {
    {AppSetting::AutoConnect, "switch2_autoconnect"},
    {AppSetting::LowBatteryEnabled, "switch2_lowbat_enabled"},
    {AppSetting::LowBatteryThreshold, "switch2_lowbat_threshold"},
    {AppSetting::LowBatteryDismissed, "switch2_lowbat_dismissed"},
    {AppSetting::AdvancedStealth, "switch2_stealth"},
    {AppSetting::NativePromoDismissed, "switch2_native_promo_dismissed"},
    {AppSetting::TollivarShown, "switch2_tollivar_shown"},
    {AppSetting::NotifyReady, "switch2_notify_ready"},
    {AppSetting::NotifyCharged, "switch2_notify_charged"},
    {AppSetting::NotifyOnlyInBackground, "switch2_notify_background_only"},
};

// A decimal text read as a number; none for empty or partly numeric text.
std::optional<double> parseNumber(const std::string& text) {
  const char* begin = text.c_str();
  while (*begin == ' ' || *begin == '\t' || *begin == '\n') ++begin;
  if (*begin == '\0') return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  while (*end == ' ' || *end == '\t' || *end == '\n') ++end;
  // Text without a number leaves end at begin, so this check rejects it as well as trailing text:
  // "20 " gives 20, "20%" gives none.
  if (*end != '\0') return std::nullopt;
  return v;
}

}  // namespace

const char* settingKey(AppSetting field) {
  for (const auto& k : KEYS)
    if (k.field == field) return k.key;
  return "";
}

int clampThreshold(double value) {
  // Infinity gives the default too, not the nearest limit. Finite values are clamped while still
  // double, since converting one too large for int would be undefined: 19.5 becomes 20, 4.2
  // becomes 5 and 1e12 becomes 50.
  if (!std::isfinite(value)) return LOW_BATTERY_DEFAULT;
  const double rounded = std::floor(value + 0.5);
  return static_cast<int>(std::clamp(rounded, double{LOW_BATTERY_MIN}, double{LOW_BATTERY_MAX}));
}

int clampThreshold(const Json& value) {
  return value.is_number() ? clampThreshold(value.get<double>()) : LOW_BATTERY_DEFAULT;
}

AppSettings AppSettingsStore::read() const {
  const auto get = [&](AppSetting f) { return prefs_.get(settingKey(f)); };
  const auto isOne = [&](AppSetting f) { return get(f) == std::optional<std::string>("1"); };
  AppSettings s;
  s.autoConnect = isOne(AppSetting::AutoConnect);
  const auto lowBat = get(AppSetting::LowBatteryEnabled);
  // This setting is on by default, so a missing key counts as on, unlike the fields read through
  // isOne.
  s.lowBatteryEnabled = !lowBat || *lowBat == "1";
  if (const auto t = get(AppSetting::LowBatteryThreshold)) {
    const auto n = parseNumber(*t);
    s.lowBatteryThreshold = n ? clampThreshold(*n) : LOW_BATTERY_DEFAULT;
  }
  s.lowBatteryDismissed = isOne(AppSetting::LowBatteryDismissed);
  s.advancedStealth = isOne(AppSetting::AdvancedStealth);
  const auto promo = get(AppSetting::NativePromoDismissed);
  // Any stored text except "0" counts as dismissed, not just "1".
  s.nativePromoDismissed = promo && *promo != "0";
  if (const auto t = get(AppSetting::TollivarShown); t && (*t == "yes" || *t == "no"))
    s.tollivarShown = *t;
  s.notifyReady = isOne(AppSetting::NotifyReady);
  s.notifyCharged = isOne(AppSetting::NotifyCharged);
  s.notifyOnlyInBackground = isOne(AppSetting::NotifyOnlyInBackground);
  return s;
}

void AppSettingsStore::write(AppSetting field, const SettingValue& value) {
  const char* key = settingKey(field);
  if (std::holds_alternative<std::monostate>(value))
    prefs_.remove(key);
  else if (const bool* b = std::get_if<bool>(&value))
    prefs_.set(key, *b ? "1" : "0");
  else if (const int* i = std::get_if<int>(&value))
    prefs_.set(key, std::to_string(*i));
  else
    prefs_.set(key, std::get<std::string>(value));
  // Listeners are told even when the stored value is the same as before.
  notify(SettingsSource::Local);
}

Subscription AppSettingsStore::subscribe(SettingsListener listener) {
  return listeners_.add(std::move(listener));
}

void AppSettingsStore::notify(SettingsSource source) {
  // Read once per round, so every listener called gets the same snapshot even if one of them
  // writes a setting meanwhile.
  const AppSettings now = read();
  listeners_.forEach([&](const SettingsListener& listener) {
    try {
      listener(now, source);
    } catch (const std::exception& e) {
      log_.log(std::string("settings listener failed: ") + e.what());
    }
  });
}

AppSettings AppSettingsStore::applyRemote(const RemoteAppSettings& remote) {
  // Becomes true for any usable member, even one equal to the local value; a set with nothing
  // usable notifies nobody.
  bool wrote = false;
  const auto put = [&](AppSetting f, const std::optional<bool>& v) {
    if (!v) return;
    prefs_.set(settingKey(f), *v ? "1" : "0");
    wrote = true;
  };
  put(AppSetting::AutoConnect, remote.autoConnect);
  put(AppSetting::LowBatteryEnabled, remote.lowBatteryEnabled);
  if (remote.lowBatteryThreshold) {
    // The clamped whole number is what gets stored, so a remote 72.4 is kept as "50".
    prefs_.set(settingKey(AppSetting::LowBatteryThreshold),
               std::to_string(clampThreshold(*remote.lowBatteryThreshold)));
    wrote = true;
  }
  put(AppSetting::LowBatteryDismissed, remote.lowBatteryDismissed);
  put(AppSetting::AdvancedStealth, remote.advancedStealth);
  put(AppSetting::NativePromoDismissed, remote.nativePromoDismissed);
  // Anything but "yes" or "no" counts as unset, and unset never clears a local value.
  if (remote.tollivarShown && (*remote.tollivarShown == "yes" || *remote.tollivarShown == "no")) {
    prefs_.set(settingKey(AppSetting::TollivarShown), *remote.tollivarShown);
    wrote = true;
  }
  if (wrote) notify(SettingsSource::Remote);
  return read();
}

}  // namespace trovik::app
