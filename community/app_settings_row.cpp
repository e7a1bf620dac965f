/*
 * Reads, writes and deletes the settings row that belongs to the signed-in user. Each public call
 * first gets the user's id through sessionUserId: an error there is passed on, while no user
 * counts as success with no query sent. The id then filters the select and the delete, and keys
 * the upsert. Turning JSON into a row and back is left to appSettingsRowFromJson and
 * appSettingsColumns.
 */
#include "community/app_settings_row.h"

namespace trovik::community {
namespace {

constexpr const char* TABLE = "app_settings";
// Keep in step with the keys appSettingsRowFromJson looks up: a column left out here reads as
// unset, without an error.
constexpr const char* COLUMNS =
    "auto_connect, low_battery_enabled, low_battery_threshold, low_battery_dismissed, "
    "advanced_stealth, native_promo_dismissed, tollivar_shown";

// The id of the signed-in user, none without one.
Task<BackendResult<std::optional<std::string>>> sessionUserId(Backend& backend) {
  using Answer = BackendResult<std::optional<std::string>>;
  BackendResult<std::optional<AuthUser>> user = co_await backend.currentUser();
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return Answer(std::nullopt);
  co_return Answer(std::optional<std::string>((*user)->id));
}

}  // namespace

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
  // Unset fields become null here, so a full push clears those columns instead of keeping their
  // values.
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
  // Values in columns replace equal keys already in body, so columns must not hold user_id.
  body.update(columns);
  // The user_id conflict key makes a repeated push update the one row.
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
