/*
 * Translates settings between their typed form and the page's JSON. They go out together as one
 * object, while a change comes back as a member name and a value. These two are parsed separately,
 * so neither parser knows whether the value's type suits the field.
 */
#include "app/settings/app_settings_json.h"

namespace trovik::app {
namespace {

struct Member {
  AppSetting field;
  const char* name;
};
// The names must equal the keys settingsToJson writes, or the page could not change a member under
// the name it read. The lowBatteryRange key has no entry because it comes from constants and is
// not a setting.
constexpr Member MEMBERS[] = {
    {AppSetting::AutoConnect, "autoConnect"},
    {AppSetting::LowBatteryEnabled, "lowBatteryEnabled"},
    {AppSetting::LowBatteryThreshold, "lowBatteryThreshold"},
    {AppSetting::LowBatteryDismissed, "lowBatteryDismissed"},
    {AppSetting::AdvancedStealth, "advancedStealth"},
    {AppSetting::NativePromoDismissed, "nativePromoDismissed"},
    {AppSetting::TollivarShown, "tollivarShown"},
    {AppSetting::NotifyReady, "notifyReady"},
    {AppSetting::NotifyCharged, "notifyCharged"},
    {AppSetting::NotifyOnlyInBackground, "notifyOnlyInBackground"},
};

}  // namespace

Json settingsToJson(const AppSettings& s) {
  return {{"autoConnect", s.autoConnect},
          {"lowBatteryEnabled", s.lowBatteryEnabled},
          {"lowBatteryThreshold", s.lowBatteryThreshold},
          // The levels clampThreshold keeps, so the page's slider offers just those.
          {"lowBatteryRange", {{"min", LOW_BATTERY_MIN}, {"max", LOW_BATTERY_MAX}}},
          {"lowBatteryDismissed", s.lowBatteryDismissed},
          {"advancedStealth", s.advancedStealth},
          {"nativePromoDismissed", s.nativePromoDismissed},
          {"tollivarShown", s.tollivarShown ? Json(*s.tollivarShown) : Json(nullptr)},
          {"notifyReady", s.notifyReady},
          {"notifyCharged", s.notifyCharged},
          {"notifyOnlyInBackground", s.notifyOnlyInBackground}};
}

std::optional<AppSetting> parseSettingField(std::string_view member) {
  for (const auto& m : MEMBERS)
    if (member == m.name) return m.field;
  return std::nullopt;
}

std::optional<SettingValue> settingValueFromJson(const Json& value) {
  // An empty SettingValue is a valid answer that asks for removal; it differs from the nullopt at
  // the end, which means the type was refused.
  if (value.is_null()) return SettingValue{};
  if (value.is_boolean()) return SettingValue{value.get<bool>()};
  // In parsed JSON 20 is an integer, but 20.0 is a float and yields none.
  if (value.is_number_integer()) return SettingValue{value.get<int>()};
  if (value.is_string()) return SettingValue{value.get<std::string>()};
  return std::nullopt;
}

}  // namespace trovik::app
