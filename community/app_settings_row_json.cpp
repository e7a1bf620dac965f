// The settings row as the backend answers it and as it is written; pure, so the backend-answer
// fuzz target reads it alone.
#include <cmath>

#include "community/app_settings_row.h"

namespace trovik::community {
namespace {

BackendError shapeError(const std::string& what) {
  BackendError e;
  e.message = "The backend's settings row could not be read (" + what + ").";
  return e;
}

// A boolean column: null leaves the field unset; false when the answer is of another type.
bool readFlag(const Json& row, const char* column, std::optional<bool>& out) {
  auto it = row.find(column);
  if (it == row.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

Json orNull(const std::optional<bool>& v) {
  return v ? Json(*v) : Json(nullptr);
}

}  // namespace

BackendResult<std::optional<AppSettingsRow>> appSettingsRowFromJson(const Json& answer) {
  using Answer = BackendResult<std::optional<AppSettingsRow>>;
  if (answer.is_null()) return Answer(std::nullopt);
  if (!answer.is_object()) return fail(shapeError("not an object"));
  AppSettingsRow row;
  for (const auto& [column, field] :
       {std::pair{"auto_connect", &row.autoConnect},
        std::pair{"low_battery_enabled", &row.lowBatteryEnabled},
        std::pair{"low_battery_dismissed", &row.lowBatteryDismissed},
        std::pair{"advanced_stealth", &row.advancedStealth},
        std::pair{"native_promo_dismissed", &row.nativePromoDismissed}}) {
    if (!readFlag(answer, column, *field)) return fail(shapeError(column));
  }
  if (auto it = answer.find("low_battery_threshold"); it != answer.end() && !it->is_null()) {
    if (!it->is_number() || !std::isfinite(it->get<double>()))
      return fail(shapeError("low_battery_threshold"));
    row.lowBatteryThreshold = it->get<double>();
  }
  // Only "yes" and "no" mean something; any other text counts as unset.
  if (auto it = answer.find("tollivar_shown"); it != answer.end() && !it->is_null()) {
    if (!it->is_string()) return fail(shapeError("tollivar_shown"));
    const std::string shown = it->get<std::string>();
    if (shown == "yes" || shown == "no") row.tollivarShown = shown;
  }
  return Answer(std::optional<AppSettingsRow>(std::move(row)));
}

Json appSettingsColumns(const AppSettingsRow& row) {
  Json j = Json::object();
  j["auto_connect"] = orNull(row.autoConnect);
  j["low_battery_enabled"] = orNull(row.lowBatteryEnabled);
  j["low_battery_threshold"] =
      row.lowBatteryThreshold ? Json(std::lround(*row.lowBatteryThreshold)) : Json(nullptr);
  j["low_battery_dismissed"] = orNull(row.lowBatteryDismissed);
  j["advanced_stealth"] = orNull(row.advancedStealth);
  j["native_promo_dismissed"] = orNull(row.nativePromoDismissed);
  j["tollivar_shown"] = row.tollivarShown ? Json(*row.tollivarShown) : Json(nullptr);
  return j;
}

}  // namespace trovik::community
