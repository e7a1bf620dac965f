#pragma once

#include <vector>

#include "app/page_contract.h"

// The alerts' and self-update's commands and events as the page sees them;
// ui/src/contract/alerts.json declares the same.
namespace trovik::app {

inline constexpr const char* CMD_ALERTS_GET_STATE = "alerts_get_state";
inline constexpr const char* CMD_ALERTS_DISMISS_LOW_BATTERY = "alerts_dismiss_low_battery";
inline constexpr const char* CMD_SUPPORT_ANSWER = "support_answer";
inline constexpr const char* CMD_UPDATE_DOWNLOAD = "update_download";
inline constexpr const char* CMD_UPDATE_LATER = "update_later";

// {lowBattery: {battery} or null, supportPrompt: boolean, update: offer with
// {downloading, percent} or null}
inline constexpr const char* EVENT_ALERTS_STATE = "alerts:state";

inline std::vector<PageCommand> alertsCommands() {
  return {
      {CMD_ALERTS_GET_STATE, {}},
      {CMD_ALERTS_DISMISS_LOW_BATTERY, {{"forever", ArgType::Boolean}}},
      {CMD_SUPPORT_ANSWER, {{"yes", ArgType::Boolean}}},
      {CMD_UPDATE_DOWNLOAD, {}},
      {CMD_UPDATE_LATER, {}},
  };
}

inline std::vector<const char*> alertsEvents() {
  return {EVENT_ALERTS_STATE};
}

}  // namespace trovik::app
