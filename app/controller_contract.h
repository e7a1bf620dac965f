/*
 * Pairs each command name of the controller screen with the names and types of its arguments, and
 * gathers the events sent to the page. The constants hold the strings both sides use, and the two
 * functions at the end collect them into vectors. A new command or event therefore needs a
 * constant and an entry in its vector. Everything is inline, so several source files can include
 * it without duplicate definitions.
 */
#pragma once

#include <vector>

#include "app/page_contract.h"

// The controller screen's commands and events, C++ side. ui/src/contract/controller.json
// declares the same; the tests of both sides check against it.
namespace trovik::app {

// Names are matched as text, so changing one of these strings means changing the page's
// declaration in the same step.
inline constexpr const char* CMD_CONTROLLER_GET_STATE = "controller_get_state";
inline constexpr const char* CMD_RIG_SET_PROFILE = "rig_set_profile";
inline constexpr const char* CMD_RIG_SET_TEMPERATURE = "rig_set_temperature";
inline constexpr const char* CMD_RIG_SET_HEAT_MODE = "rig_set_heat_mode";
inline constexpr const char* CMD_RIG_FIRE = "rig_fire";
inline constexpr const char* CMD_RIG_ADD_TIME = "rig_add_time";
inline constexpr const char* CMD_RIG_NUDGE_TEMP = "rig_nudge_temp";
inline constexpr const char* CMD_DISPLAY_UNIT_SET = "display_unit_set";
// The field sends its raw text and the slider whole seconds, the same types that
// HoldTimeControl::commitField and slide take.
inline constexpr const char* CMD_HOLD_SET = "hold_set";
inline constexpr const char* CMD_HOLD_SLIDE = "hold_slide";
inline constexpr const char* CMD_CLEANING_START = "cleaning_start";
inline constexpr const char* CMD_CLEANING_CANCEL = "cleaning_cancel";
inline constexpr const char* CMD_PROFILE_WRITE_VERIFY = "profile_write_verify";
inline constexpr const char* CMD_SHARE_EXPORT_ROWS = "share_export_rows";
inline constexpr const char* CMD_SHARE_EXPORT = "share_export";
inline constexpr const char* CMD_SHARE_PREVIEW = "share_preview";
// Takes the code text again beside the targets, not the profiles decoded for the preview.
inline constexpr const char* CMD_SHARE_IMPORT = "share_import";

// {holdSeconds, holdDurations, displayUnit, cleaning, view}: see ControllerModel::stateJson.
inline constexpr const char* EVENT_CONTROLLER_STATE = "controller:state";
// {importing, finished, done, total, text}: the Share profiles dialog's import.
inline constexpr const char* EVENT_SHARE_PROGRESS = "share:progress";
// {profile, text}: the progress texts of profile_write_verify.
inline constexpr const char* EVENT_PROFILE_PROGRESS = "profile:progress";

// Builds a new vector on each call. An empty list means the command takes no arguments; otherwise
// each entry gives the member's name in the JSON and its type.
inline std::vector<PageCommand> controllerCommands() {
  using enum ArgType;
  return {
      {CMD_CONTROLLER_GET_STATE, {}},
      {CMD_RIG_SET_PROFILE, {{"profile", Integer}}},
      {CMD_RIG_SET_TEMPERATURE, {{"tempF", Integer}}},
      {CMD_RIG_SET_HEAT_MODE, {{"code", Integer}}},
      {CMD_RIG_FIRE, {}},
      {CMD_RIG_ADD_TIME, {}},
      {CMD_RIG_NUDGE_TEMP, {{"direction", Integer}}},
      {CMD_DISPLAY_UNIT_SET, {{"unit", Text}}},
      {CMD_HOLD_SET, {{"text", Text}}},
      {CMD_HOLD_SLIDE, {{"seconds", Integer}}},
      {CMD_CLEANING_START, {}},
      {CMD_CLEANING_CANCEL, {}},
      {CMD_PROFILE_WRITE_VERIFY,
       {{"profile", Integer},
        {"tempF", Integer},
        {"mode", Integer},
        {"holdSeconds", Integer},
        {"curve", List, true}}},
      {CMD_SHARE_EXPORT_ROWS, {{"celsius", Boolean}}},
      {CMD_SHARE_EXPORT, {{"slots", List}}},
      {CMD_SHARE_PREVIEW, {{"code", Text}, {"celsius", Boolean}}},
      {CMD_SHARE_IMPORT, {{"code", Text}, {"targets", List}}},
  };
}

// An event constant that is not added here stays usable but is absent from the list that callers
// get.
inline std::vector<const char*> controllerEvents() {
  return {EVENT_CONTROLLER_STATE, EVENT_SHARE_PROGRESS, EVENT_PROFILE_PROGRESS};
}

}  // namespace trovik::app
