/*
 * Runs a named action with JSON arguments against the rig and answers with a status snapshot or a
 * refusal text. runRigCommand first applies the checks shared by all actions, then awaits one
 * coroutine per action, which validates its arguments, looks at the rig's state, calls the
 * context's actions and builds the snapshot. Several actions accept an optional profile and take a
 * different call for the active profile than for another one. The context is passed by reference
 * throughout and must outlive the command.
 */
#include "automation/rig_command_set.h"

#include <algorithm>
#include <cstdlib>

#include "automation/curve_validation.h"
#include "rig/conversions.h"
#include "rig/firmware_date.h"
#include "rig/light_modes.h"

namespace trovik::automation {
namespace {

constexpr const char* NOT_TAKEN = "The rig didn't take it.";
constexpr const char* NEEDS_BOOLEAN = "enabled must be true or false";

// Built anew from the context on each call, so after an awaited action it shows the state held at
// that moment.
Json snapshot(CommandContext& c) {
  return buildStatusSnapshot(c.state(), c.stealth(), c.holdDurations(), c.profileNames());
}

// Used when the rig is already in the wanted state: the answer is a success, and "already" tells
// the caller that no action was run.
Json snapshotAlready(CommandContext& c) {
  Json s = snapshot(c);
  s["already"] = true;
  return s;
}

// The null Json on success only means "go on" and is never sent as an answer. These checks run
// before the action name is looked up, so an unknown action without a rig is refused with "No rig
// connected."
Checked<Json> commonChecks(const std::string& action, CommandContext& c) {
  const rig::RigState& s = c.state();
  if (!s.connected) return refuse("No rig connected.");
  if (rig::stillConnecting(s)) return refuse("The rig is still connecting.");
  if (c.cleaning()) return refuse("Cleaning assist is running.");
  const bool locked = std::find(std::begin(LOCKED_WHILE_HEATING), std::end(LOCKED_WHILE_HEATING),
                                action) != std::end(LOCKED_WHILE_HEATING);
  if (s.heating && locked) return refuse(HEATING_LOCK_TEXT);
  return Json();
}

// g++ 12 miscompiles a co_await inside an if condition: results are awaited into locals.

// The profile an action targets: the one given, or the active one.
int targetOf(const std::optional<int>& given, const rig::RigState& s) {
  // Only supplies the default; the range of a given profile has to be checked before.
  return given.value_or(s.profile);
}

Task<Checked<Json>> start(CommandContext& c) {
  if (c.state().heating) co_return snapshotAlready(c);
  if (c.stealth())
    co_await c.actions().stealthFire();
  else
    co_await c.actions().startHeat();
  co_return snapshot(c);
}

Task<Checked<Json>> stop(CommandContext& c) {
  if (!c.state().heating) co_return snapshotAlready(c);
  co_await c.actions().stopHeat();
  co_return snapshot(c);
}

Task<Checked<Json>> addTime(CommandContext& c) {
  const rig::RigState& s = c.state();
  if (!s.heating) co_return refuse("Not heating.");
  // Either sign is enough: the rig's own flag, or the count of extensions reaching its maximum.
  if (s.sessionMaxReached || s.sessionExtend >= s.maxExtensions)
    co_return refuse("This session is already at the most time the rig allows.");
  // A countdown of 80 passes, 81 is refused.
  if (s.countdown > 80) co_return refuse("+10 is available once 80 seconds or less are left.");
  co_await c.actions().addTime();
  co_return snapshot(c);
}

Task<Checked<Json>> quickAdjust(const Json& args, CommandContext& c) {
  const Json* d = member(args, "direction");
  // A missing or non-string direction becomes "" and gets the same refusal as a wrong word.
  const std::string direction = d && d->is_string() ? d->get<std::string>() : "";
  if (direction != "up" && direction != "down")
    co_return refuse("direction must be \"up\" or \"down\"");
  const rig::RigState& s = c.state();
  if (!s.heating)
    co_return refuse(
        "Not heating. Quick adjust only works mid-session; use set_temperature otherwise.");
  if (!rig::hasQuickAdjust(rig::linkFirmwareDate(s)))
    co_return refuse(
        "This rig's firmware doesn't have quick adjust. Update it in the Dr. Dabber app.");
  const int step = direction == "up" ? 1 : -1;
  // Tests the offset as it would be after the step, so at the upper limit "up" is refused while
  // "down" can still pass.
  if (std::abs(s.tempOffset + step * QUICK_ADJUST_STEP_F) > rig::MAX_TEMP_OFFSET_F)
    co_return refuse(std::string("This session is already ") + (step > 0 ? "+" : "-") +
                     std::to_string(rig::MAX_TEMP_OFFSET_F) + "°F, the most the rig allows.");
  // The action is given the direction, 1 or -1, not a number of degrees.
  const bool taken = co_await c.actions().nudgeTemp(step);
  if (!taken) co_return refuse(NOT_TAKEN);
  co_return snapshot(c);
}

Task<Checked<Json>> setProfile(const Json& args, CommandContext& c) {
  Checked<int> p = requireWholeNumber(member(args, "profile"), 1, 5, "profile");
  if (!p) co_return refuse(p.error().message);
  // Choosing the active profile sends nothing and still answers with a snapshot.
  if (*p != c.state().profile) co_await c.actions().setProfile(*p);
  co_return snapshot(c);
}

Task<Checked<Json>> setTemperature(const Json& args, CommandContext& c) {
  Checked<int> temp = requireWholeNumber(member(args, "temp"), 300, 650, "temp");
  if (!temp) co_return refuse(temp.error().message);
  // Two layers: the outer one carries a refusal for a bad profile, the inner one is empty when
  // none was given.
  Checked<std::optional<int>> given = optionalProfile(args);
  if (!given) co_return refuse(given.error().message);
  const rig::RigState& s = c.state();
  const int target = targetOf(*given, s);
  // The active profile is judged by the live heat mode and set directly. Another profile is judged
  // by its entry in profileModes, and its action reports whether the rig took the change.
  if (target == s.profile) {
    if (s.heatMode == rig::HEAT_MODE_CUSTOM)
      co_return refuse("This profile is on Custom, where the curve sets the temperature.");
    co_await c.actions().setTemperature(*temp);
    co_return snapshot(c);
  }
  // A profile without a known mode is let through, and the action's result decides.
  auto mode = s.profileModes.find(target);
  if (mode != s.profileModes.end() && mode->second == rig::HEAT_MODE_CUSTOM)
    co_return refuse("Profile " + std::to_string(target) +
                     " is on Custom, where the curve sets the temperature.");
  const bool taken = co_await c.actions().setProfileTemperature(target, *temp);
  if (!taken) co_return refuse(NOT_TAKEN);
  co_return snapshot(c);
}

// Finds a mode by name or by code; none when nothing matches. Only the given name is normalized,
// so the names in the table must already be in normalized form.
std::optional<int> modeCode(const Json* mode) {
  if (mode && mode->is_string()) {
    const std::string key = normalizeName(mode->get<std::string>());
    for (const auto& m : COMMAND_MODE_NAMES)
      if (m.name == key) return m.code;
  }
  if (mode && mode->is_number()) {
    // Compared as a double, so 1.5 matches no code instead of being cut to 1.
    const double v = mode->get<double>();
    for (const auto& m : COMMAND_MODE_NAMES)
      if (m.code == v) return m.code;
  }
  return std::nullopt;
}

Task<Checked<Json>> setMode(const Json& args, CommandContext& c) {
  const std::optional<int> code = modeCode(member(args, "mode"));
  if (!code) {
    std::string names;
    for (const auto& m : COMMAND_MODE_NAMES)
      names += (names.empty() ? "" : ", ") + std::string(m.name);
    co_return refuse("mode must be one of: " + names);
  }
  Checked<std::optional<int>> given = optionalProfile(args);
  if (!given) co_return refuse(given.error().message);
  const rig::RigState& s = c.state();
  const int target = targetOf(*given, s);
  // Only the call for another profile returns a result that can be refused; the active one is
  // answered from the snapshot.
  if (target == s.profile) {
    co_await c.actions().setHeatMode(*code);
  } else {
    const bool taken = co_await c.actions().setProfileMode(target, *code);
    if (!taken) co_return refuse(NOT_TAKEN);
  }
  co_return snapshot(c);
}

Task<Checked<Json>> setHoldTime(const Json& args, CommandContext& c) {
  Checked<int> seconds = requireWholeNumber(member(args, "seconds"), 15, 90, "seconds");
  if (!seconds) co_return refuse(seconds.error().message);
  Checked<std::optional<int>> given = optionalProfile(args);
  if (!given) co_return refuse(given.error().message);
  const int target = targetOf(*given, c.state());
  // The user's duration is kept even when the rig then refuses it.
  c.actions().updateHoldDuration(target, *seconds);
  // Takes seconds first and the profile second, the reverse of updateHoldDuration. Both are ints,
  // so swapped arguments would still compile.
  const bool taken = co_await c.actions().setHoldTime(*seconds, target);
  if (!taken) co_return refuse(NOT_TAKEN);
  co_return snapshot(c);
}

Task<Checked<Json>> setCurve(const Json& args, CommandContext& c) {
  // The whole curve is validated before the profile is looked at, so nothing reaches the rig from
  // a bad one.
  Checked<rig::Curve> curve = validateCurvePoints(member(args, "points"));
  if (!curve) co_return refuse(curve.error().message);
  Checked<std::optional<int>> given = optionalProfile(args);
  if (!given) co_return refuse(given.error().message);
  const rig::RigState& s = c.state();
  const int target = targetOf(*given, s);
  if (target == s.profile) {
    co_await c.actions().setCustomCurve(std::move(*curve));
  } else {
    const bool taken = co_await c.actions().setProfileCustomCurve(target, std::move(*curve));
    if (!taken) co_return refuse(NOT_TAKEN);
  }
  co_return snapshot(c);
}

Task<Checked<Json>> setLightMode(const Json& args, CommandContext& c) {
  const std::optional<int> date = rig::linkFirmwareDate(c.state());
  const Json* mode = member(args, "mode");
  const rig::LightMode* chosen = nullptr;
  std::string offered;
  // Keeps going after a match, which doesn't matter then, but without a match the refusal needs
  // the full list of names. The first matching row wins.
  for (const rig::LightMode& row : rig::LIGHT_MODES) {
    // Skipped before any comparison, so a mode this firmware lacks can be neither chosen nor
    // suggested.
    if (!rig::isLightModeAvailable(row, date)) continue;
    offered += (offered.empty() ? "" : ", ") + std::string(row.name);
    const bool byValue = mode && mode->is_number() && mode->get<double>() == row.value;
    // Both names are normalized here, so the table may hold them in display form.
    const bool byName = mode && mode->is_string() &&
                        normalizeName(mode->get<std::string>()) == normalizeName(row.name);
    if (!chosen && (byValue || byName)) chosen = &row;
  }
  if (!chosen) co_return refuse("Unknown light mode for this rig. Try: " + offered);
  co_await c.actions().setLightMode(chosen->value);
  co_return snapshot(c);
}

Task<Checked<Json>> setBrightness(const Json& args, CommandContext& c) {
  Checked<int> value = requireWholeNumber(member(args, "value"), 0, 100, "value");
  if (!value) co_return refuse(value.error().message);
  // Comes after the range check, so a bad value is reported as such even in stealth.
  if (c.stealth()) co_return refuse("Brightness is locked while Advanced Stealth is on.");
  co_await c.actions().setBrightness(*value);
  co_return snapshot(c);
}

// A pointer keeps false apart from a missing argument, which gives null, as do 1 and "true". It
// points into args, which must stay alive while it is used.
const Json* booleanArg(const Json& args) {
  const Json* enabled = member(args, "enabled");
  return enabled && enabled->is_boolean() ? enabled : nullptr;
}

Task<Checked<Json>> setStealth(const Json& args, CommandContext& c) {
  const Json* enabled = booleanArg(args);
  if (!enabled) co_return refuse(NEEDS_BOOLEAN);
  // The one rig action here that isn't awaited and has no result to check, apart from
  // updateHoldDuration.
  c.actions().setStealth(enabled->get<bool>());
  co_return snapshot(c);
}

Task<Checked<Json>> setHaptic(const Json& args, CommandContext& c) {
  const Json* enabled = booleanArg(args);
  if (!enabled) co_return refuse(NEEDS_BOOLEAN);
  co_await c.actions().setHaptic(enabled->get<bool>());
  co_return snapshot(c);
}

Task<Checked<Json>> setAutoOff(const Json& args, CommandContext& c) {
  Checked<int> minutes = requireWholeNumber(member(args, "minutes"), 0, 60, "minutes");
  if (!minutes) co_return refuse(minutes.error().message);
  co_await c.actions().setAutoShutOff(*minutes);
  co_return snapshot(c);
}

}  // namespace

// Owns the action and arguments in its own frame. The coroutines below take args by reference,
// which holds because each is awaited before this one ends.
Task<Checked<Json>> runRigCommand(std::string action, Json args, CommandContext& c) {
  // Non-object arguments count as none, so an action that needs some refuses with its own text,
  // while "start" or "stop" still runs.
  if (!args.is_object()) args = Json::object();
  if (Checked<Json> ok = commonChecks(action, c); !ok) co_return ok;
  if (action == "start") co_return co_await start(c);
  if (action == "stop") co_return co_await stop(c);
  if (action == "add_time") co_return co_await addTime(c);
  if (action == "quick_adjust") co_return co_await quickAdjust(args, c);
  if (action == "set_profile") co_return co_await setProfile(args, c);
  if (action == "set_temperature") co_return co_await setTemperature(args, c);
  if (action == "set_mode") co_return co_await setMode(args, c);
  if (action == "set_hold_time") co_return co_await setHoldTime(args, c);
  if (action == "set_curve") co_return co_await setCurve(args, c);
  if (action == "set_light_mode") co_return co_await setLightMode(args, c);
  if (action == "set_brightness") co_return co_await setBrightness(args, c);
  if (action == "set_stealth") co_return co_await setStealth(args, c);
  if (action == "set_haptic") co_return co_await setHaptic(args, c);
  if (action == "set_auto_off") co_return co_await setAutoOff(args, c);
  co_return refuse("Unknown action \"" + action + "\".");
}

}  // namespace trovik::automation
