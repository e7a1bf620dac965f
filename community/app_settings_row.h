#pragma once

#include <optional>
#include <string>

#include "community/backend.h"

namespace trovik::community {

// The account's row of synced app preferences (table app_settings, one row per user). A
// field is unset where the column is null; tollivarShown is only ever "yes" or "no".
struct AppSettingsRow {
  std::optional<bool> autoConnect;
  std::optional<bool> lowBatteryEnabled;
  std::optional<double> lowBatteryThreshold;
  std::optional<bool> lowBatteryDismissed;
  std::optional<bool> advancedStealth;
  std::optional<bool> nativePromoDismissed;
  std::optional<std::string> tollivarShown;
  bool operator==(const AppSettingsRow&) const = default;
};

// The row as the REST interface answered it (an object, or null for no row); an answer of
// another shape, or a column of the wrong type, is an error.
BackendResult<std::optional<AppSettingsRow>> appSettingsRowFromJson(const Json& answer);
// The seven columns; an unset field is written as null.
Json appSettingsColumns(const AppSettingsRow& row);

// The signed-in user's row; none without a session user or without a row.
Task<BackendResult<std::optional<AppSettingsRow>>> fetchAppSettings(Backend& backend);
// Writes all seven columns of the user's row, making it when there is none. Nothing is sent
// without a session user.
Task<BackendResult<void>> pushAppSettings(Backend& backend, AppSettingsRow row);
// Writes only the given columns (an object as appSettingsColumns makes, or part of one); the
// row's other columns keep what they hold. Nothing is sent without a session user.
Task<BackendResult<void>> pushAppSettingsColumns(Backend& backend, Json columns);
// Removes the user's row. Nothing is sent without a session user.
Task<BackendResult<void>> deleteAppSettings(Backend& backend);

}  // namespace trovik::community
