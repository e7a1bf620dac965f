/*
 * Turns an executed command into the phrase that the hub shows after the source name in its
 * notice. The action picks the wording, and the arguments are only read for display.
 */
#include "automation/activity.h"

#include "automation/command_args.h"

namespace trovik::automation {
namespace {

// Whether a script would treat the value as given: not absent, null, false, 0 or "".
bool given(const Json* v) {
  if (v == nullptr || v->is_null()) return false;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_number()) return v->get<double>() != 0;
  // Any non-empty text counts, so "false" or "0" as text reads as "on" in onOff.
  if (v->is_string()) return !v->get<std::string>().empty();
  // Objects and arrays count as given even when empty.
  return true;
}

std::string onOff(const Json& args) {
  return given(member(args, "enabled")) ? "on" : "off";
}

}  // namespace

std::string describeActivity(const std::string& action, const Json& args) {
  const auto arg = [&](const char* name) { return shownText(member(args, name)); };
  if (action == "start") return "started a session";
  if (action == "stop") return "stopped the session";
  if (action == "add_time") return "added 10s";
  if (action == "quick_adjust") {
    const Json* d = member(args, "direction");
    // Only the exact text "down" reads as down; a missing or different direction reads as up.
    const bool down = d && d->is_string() && d->get<std::string>() == "down";
    return std::string("turned the session ") + (down ? "down" : "up") + " 5°F";
  }
  if (action == "set_profile") return "switched to profile " + arg("profile");
  if (action == "set_temperature") {
    // Carries its own trailing space: profile 2 at 420 gives "set profile 2 to 420°F", no profile
    // gives "set to 420°F".
    const std::string profile =
        given(member(args, "profile")) ? "profile " + arg("profile") + " " : "";
    return "set " + profile + "to " + arg("temp") + "°F";
  }
  if (action == "set_mode") return "set mode to " + arg("mode");
  if (action == "set_hold_time") return "set hold time to " + arg("seconds") + "s";
  if (action == "set_curve") return "changed the curve";
  if (action == "set_light_mode") return "set the light to " + arg("mode");
  if (action == "set_brightness") return "set brightness to " + arg("value") + "%";
  if (action == "set_stealth") return "turned Advanced Stealth " + onOff(args);
  if (action == "set_haptic") return "turned haptics " + onOff(args);
  if (action == "set_auto_off") return "set auto off to " + arg("minutes") + "m";
  // An action with no phrase above is shown by its own name.
  return action;
}

}  // namespace trovik::automation
