#include "community/app_settings_row.h"

#include <cmath>

namespace trovik::community {
namespace {

constexpr const char* TABLE = "app_settings";
constexpr const char* COLUMNS =
    "auto_connect, low_battery_enabled, low_battery_threshold, low_battery_dismissed, "
    "advanced_stealth, native_promo_dismissed, tollivar_shown";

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

// The id of the signed-in user, none without one.
Task<BackendResult<std::optional<std::string>>> sessionUserId(Backend& backend) {
  using Answer = BackendResult<std::optional<std::string>>;
  BackendResult<std::optional<AuthUser>> user = co_await backend.currentUser();
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return Answer(std::nullopt);
  co_return Answer(std::optional<std::string>((*user)->id));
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

Task<BackendResult<std::optional<AppSettingsRow>>> fetchAppSettings(Backend& backend) {
  using Answer = BackendResult<std::optional<AppSettingsRow>>;
  BackendResult<std::optional<std::string>> user = co_await sessionUserId(backend);
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return Answer(std::nullopt);
  TableQuery lookup = select(TABLE, COLUMNS).eq("user_id", **user).maybeSingle();
  BackendResult<Json> answer = co_await backend.query(std::move(lookup));
  if (!answer.ok()) co_return fail(answer.error());
  co_return appSettingsRowFromJson(*answer);
}

Task<BackendResult<void>> pushAppSettings(Backend& backend, AppSettingsRow row) {
  Json columns = appSettingsColumns(row);
  BackendResult<void> pushed = co_await pushAppSettingsColumns(backend, std::move(columns));
  co_return pushed;
}

Task<BackendResult<void>> pushAppSettingsColumns(Backend& backend, Json columns) {
  BackendResult<std::optional<std::string>> user = co_await sessionUserId(backend);
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return BackendResult<void>{};
  Json body = Json::object();
  body["user_id"] = **user;
  body.update(columns);
  TableQuery write = upsert(TABLE, std::move(body), "user_id");
  BackendResult<Json> written = co_await backend.query(std::move(write));
  if (!written.ok()) co_return fail(written.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<void>> deleteAppSettings(Backend& backend) {
  BackendResult<std::optional<std::string>> user = co_await sessionUserId(backend);
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return BackendResult<void>{};
  TableQuery deletion = remove(TABLE).eq("user_id", **user);
  BackendResult<Json> removed = co_await backend.query(std::move(deletion));
  if (!removed.ok()) co_return fail(removed.error());
  co_return BackendResult<void>{};
}

}  // namespace trovik::community
