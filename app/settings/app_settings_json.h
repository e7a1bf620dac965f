#pragma once

#include <optional>
#include <string_view>

#include "app/app_settings.h"
#include "core/host_commands.h"

namespace trovik::app {

// {autoConnect, lowBatteryEnabled, lowBatteryThreshold, lowBatteryDismissed, advancedStealth,
// nativePromoDismissed, tollivarShown (text or null)}: the settings as the page reads them.
Json settingsToJson(const AppSettings& settings);
// The field a page names by its member name; none for an unknown name.
std::optional<AppSetting> parseSettingField(std::string_view member);
// A member's value as the store writes it: null removes, booleans, integers and texts are
// kept; none when the value has another type.
std::optional<SettingValue> settingValueFromJson(const Json& value);

}  // namespace trovik::app
