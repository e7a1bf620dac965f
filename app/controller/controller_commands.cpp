/*
 * Binds the controller screen's page commands to a ControllerModel. A handler turns its JSON
 * arguments into typed values, refuses or clamps those out of range, calls the model or the rig
 * behind it, and wraps the answer as JSON. A refused argument ends the command with fail, whereas
 * a false from the model is an ordinary result. Sharing takes two steps that keep no decoded
 * profiles between them: the preview lists what a code holds, and the import decodes the code
 * again.
 */
#include <algorithm>
#include <limits>

#include "app/controller/controller_model.h"
#include "app/controller/share_profiles.h"
#include "app/page_contract.h"
#include "rig/rig_state_json.h"

namespace trovik::app {

namespace {

// A declared integer member, kept within int (JSON integers may be wider).
int intArg(const Json& args, const char* name) {
  // Read at 64 bits and then clamped, so 5000000000 becomes 2147483647 and fails a later range
  // check instead of wrapping round to a number that might pass it.
  const auto v = args[name].get<std::int64_t>();
  return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

Json rowsJson(const std::vector<ShareRow>& rows) {
  // Starts as an array so that no rows give [] and not null.
  Json out = Json::array();
  for (const auto& r : rows) out.push_back({{"slot", r.slot}, {"detail", r.detail}});
  return out;
}

// {slot, target} pairs of the ticked profiles of a code.
Result<std::map<int, int>> importTargets(const Json& list) {
  std::map<int, int> targets;
  for (const Json& t : list) {
    // The contains checks must come before the lookups, because reading a missing key of a const
    // object is not allowed.
    if (!t.is_object() || !t.contains("slot") || !t.contains("target") ||
        !t["slot"].is_number_integer() || !t["target"].is_number_integer()) {
      return fail("Each import target needs a whole slot and target.");
    }
    // A slot listed twice keeps its last target. Ranges are not checked at this point.
    targets[intArg(t, "slot")] = intArg(t, "target");
  }
  return targets;
}

Result<std::set<int>> exportSlots(const Json& list) {
  std::set<int> slots;
  for (const Json& s : list) {
    if (!s.is_number_integer()) return fail("Export slots are whole numbers 1-5.");
    // Clamping to 0-6 keeps a wrong slot outside 1-5 while making it fit an int: 9 becomes 6 and
    // -3 becomes 0. Repeated slots collapse in the set.
    slots.insert(static_cast<int>(std::clamp<std::int64_t>(s.get<std::int64_t>(), 0, 6)));
  }
  return slots;
}

}  // namespace

void addControllerCommands(CommandTable& commands, ControllerModel& model) {
  const auto add = [&](const char* name, CommandHandler handler) {
    commands.add(name, pageArgs(name), std::move(handler));
  };
  // The handlers keep this pointer, so the model must live for as long as the table can run them.
  ControllerModel* m = &model;

  add(CMD_CONTROLLER_GET_STATE, [m](Json) -> Task<CommandResult> {
    co_return Json{{"controller", m->stateJson()}, {"share", m->shareJson()}};
  });
  add(CMD_RIG_SET_PROFILE, [m](Json args) -> Task<CommandResult> {
    const int profile = intArg(args, "profile");
    if (profile < 1 || profile > 5) co_return fail("Profile must be 1-5");
    co_return Json(co_await m->rig().setProfile(profile));
  });
  // The temperature control offers 300–650 °F, above the rig's own floor of 250.
  add(CMD_RIG_SET_TEMPERATURE, [m](Json args) -> Task<CommandResult> {
    // An out-of-range temperature is moved to the nearest limit rather than refused, so 700 is
    // sent as 650.
    co_return Json(co_await m->rig().setTemperature(std::clamp(intArg(args, "tempF"), 300, 650)));
  });
  add(CMD_RIG_SET_HEAT_MODE, [m](Json args) -> Task<CommandResult> {
    const int code = intArg(args, "code");
    // Heat mode codes go through a lookup, not a range check, and an unknown one never reaches the
    // rig.
    if (!rig::heatModeIndex(code)) co_return fail("Unknown heat mode " + std::to_string(code));
    co_return Json(co_await m->rig().setHeatMode(code));
  });
  add(CMD_RIG_FIRE, [m](Json) -> Task<CommandResult> { co_return Json(co_await m->fire()); });
  add(CMD_RIG_ADD_TIME,
      [m](Json) -> Task<CommandResult> { co_return Json(co_await m->rig().addTime()); });
  add(CMD_RIG_NUDGE_TEMP, [m](Json args) -> Task<CommandResult> {
    const int direction = intArg(args, "direction");
    if (direction != 1 && direction != -1) co_return fail("Direction must be 1 or -1");
    co_return Json(co_await m->rig().nudgeTemp(direction));
  });
  add(CMD_DISPLAY_UNIT_SET, [m](Json args) -> Task<CommandResult> {
    const auto unit = rig::parseTempUnit(args["unit"].get<std::string>());
    if (!unit) co_return fail("Unit must be F or C");
    co_return Json(co_await m->chooseDisplayUnit(*unit));
  });
  add(CMD_HOLD_SET, [m](Json args) -> Task<CommandResult> {
    const auto applied = m->commitHoldField(args["text"].get<std::string>());
    // The page gets back the seconds after clamping, which may differ from what was typed, or null
    // when the text is not a whole number.
    co_return applied ? Json(*applied) : Json(nullptr);
  });
  add(CMD_HOLD_SLIDE, [m](Json args) -> Task<CommandResult> {
    // There is no rig answer to return here, because the model sends a slid value after a delay.
    m->slideHold(intArg(args, "seconds"));
    co_return Json(nullptr);
  });
  add(CMD_CLEANING_START,
      [m](Json) -> Task<CommandResult> { co_return Json(co_await m->startCleaning()); });
  add(CMD_CLEANING_CANCEL, [m](Json) -> Task<CommandResult> {
    co_await m->cancelCleaning();
    co_return Json(nullptr);
  });
  add(CMD_PROFILE_WRITE_VERIFY, [m](Json args) -> Task<CommandResult> {
    // The values are matched to ProfileWrite's members by position, so their order must follow the
    // struct. The curve starts unset and stays so when the page passes null.
    ProfileWrite write{intArg(args, "profile"), intArg(args, "tempF"), intArg(args, "mode"),
                       intArg(args, "holdSeconds"), std::nullopt};
    if (!args["curve"].is_null()) {
      auto curve = rig::curveFromJson(args["curve"]);
      // A malformed curve stops the command before any part of the profile is written.
      if (!curve) co_return fail(curve.error());
      write.curve = std::move(*curve);
    }
    co_return Json(co_await m->writeProfile(std::move(write)));
  });
  add(CMD_SHARE_EXPORT_ROWS, [m](Json args) -> Task<CommandResult> {
    co_return rowsJson(shareExportRows(m->rig().state(), args["celsius"].get<bool>()));
  });
  add(CMD_SHARE_EXPORT, [m](Json args) -> Task<CommandResult> {
    auto slots = exportSlots(args["slots"]);
    if (!slots) co_return fail(slots.error());
    co_return Json{{"code", shareExportCode(m->rig().state(), *slots)}};
  });
  add(CMD_SHARE_PREVIEW, [m](Json args) -> Task<CommandResult> {
    m->clearFinishedImport();  // a new preview starts a new import
    const auto profiles = previewShareCode(args["code"].get<std::string>());
    // An unreadable code is a normal result carrying the error text and no profiles, not a failed
    // command; the import below does fail on one.
    if (!profiles) co_return Json{{"error", profiles.error()}, {"profiles", Json::array()}};
    co_return Json{{"error", nullptr},
                   {"profiles", rowsJson(previewRows(*profiles, args["celsius"].get<bool>()))}};
  });
  add(CMD_SHARE_IMPORT, [m](Json args) -> Task<CommandResult> {
    const auto profiles = previewShareCode(args["code"].get<std::string>());
    if (!profiles) co_return fail(profiles.error());
    auto targets = importTargets(args["targets"]);
    if (!targets) co_return fail(targets.error());
    // Code and targets have both been checked by now, so an error in either starts no import.
    const bool ran = co_await m->importProfiles(chooseImports(*profiles, *targets));
    if (!ran) co_return fail("An import is already running.");
    co_return Json(true);
  });
}

}  // namespace trovik::app
