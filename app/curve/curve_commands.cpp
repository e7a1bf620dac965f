/*
 * Connects the curve editor's page commands to their handlers: the working curve and the locks go
 * to CurveWorkingCopy, an applied curve goes to the rig. A bad argument ends in a failed result
 * whose text can be shown. Saving and applying are independent: saving writes nothing to the rig,
 * and applying leaves the stored working curve as it was.
 */
#include "app/curve/curve_commands.h"

#include "automation/rig_command_set.h"
#include "rig/curves.h"
#include "rig/rig_state_json.h"

namespace trovik::app {
namespace {

std::vector<ArgSpec> argsOf(const char* name) {
  return pageArgs(name);
}

// Puts the argument's name before the parse error. The const operator[] does not add a missing
// member, so "points" must be present by now.
Result<rig::Curve> pointsOf(const Json& args) {
  auto curve = rig::curveFromJson(args["points"]);
  if (!curve) return fail("points: " + curve.error());
  return curve;
}

// The arguments are taken by value because the coroutine can still be running after the handler
// that started it has returned.
Task<CommandResult> applyCurve(rig::RigService& rig, Json args) {
  auto points = pointsOf(args);
  if (!points) co_return fail(points.error());
  if (points->empty()) co_return fail("The curve has no points");
  // Editing goes on while the rig heats; writing waits for the session's end, as for scripts.
  if (rig.getState().heating) co_return fail(automation::HEATING_LOCK_TEXT);
  // Kept in a variable because it is both written and returned: the page gets the points the rig
  // got, which can differ from those it sent.
  rig::Curve limited = rig::limitCurveSlopes(std::move(*points));
  const bool written = co_await rig.setCustomCurve(limited);
  if (!written) co_return fail("The curve could not be written to the rig");
  co_return rig::curveToJson(limited);
}

}  // namespace

// The handlers capture copy and rig by reference, so both must outlive the command table.
void addCurveCommands(CommandTable& commands, CurveWorkingCopy& copy, rig::RigService& rig) {
  commands.add(CMD_CURVE_GET, argsOf(CMD_CURVE_GET), [&copy](Json) -> Task<CommandResult> {
    const auto curve = copy.workingCurve();
    co_return Json{{"workingCurve", curve ? rig::curveToJson(*curve) : Json(nullptr)},
                   {"locks", copy.locksJson()}};
  });
  commands.add(CMD_CURVE_SAVE_WORKING, argsOf(CMD_CURVE_SAVE_WORKING),
               [&copy](Json args) -> Task<CommandResult> {
                 // An empty list is not refused here, unlike in applyCurve.
                 auto points = pointsOf(args);
                 if (!points) co_return fail(points.error());
                 copy.saveWorkingCurve(*points);
                 co_return Json(nullptr);
               });
  commands.add(
      CMD_CURVE_SET_LOCK, argsOf(CMD_CURVE_SET_LOCK), [&copy](Json args) -> Task<CommandResult> {
        // Read as 64 bits and checked before the cast to int, since a large number could otherwise
        // wrap into the range: 4294967298 would become 2.
        const auto profile = args["profile"].get<std::int64_t>();
        const bool inRange = profile >= 1 && profile <= 5 &&
                             copy.setLocked(static_cast<int>(profile), args["locked"].get<bool>());
        if (!inRange) co_return fail("Profile must be 1-5");
        co_return copy.locksJson();
      });
  commands.add(CMD_CURVE_OPENED, argsOf(CMD_CURVE_OPENED), [&copy](Json) -> Task<CommandResult> {
    copy.panelOpened();
    co_return Json(nullptr);
  });
  commands.add(CMD_CURVE_APPLY, argsOf(CMD_CURVE_APPLY), [&rig](Json args) -> Task<CommandResult> {
    return applyCurve(rig, std::move(args));
  });
}

}  // namespace trovik::app
