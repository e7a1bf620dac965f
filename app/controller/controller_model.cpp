/*
 * Joins the parts of the controller screen over one rig and turns their combined state into page
 * events. Rig patches and page actions change the parts, and publish then rebuilds the state and
 * emits it if it differs from the last one sent. Import and profile-write progress travel as
 * separate events, outside that comparison.
 */
#include "app/controller/controller_model.h"

#include "app/page_contract.h"
#include "rig/firmware_date.h"

namespace trovik::app {

namespace {

Json holdMapJson(const std::map<int, int>& map) {
  // JSON object keys are text, so {1: 30} becomes {"1": 30}; an empty map gives {} and not null.
  Json out = Json::object();
  for (const auto& [profile, seconds] : map) out[std::to_string(profile)] = seconds;
  return out;
}

}  // namespace

ControllerModel::ControllerModel(Clock& clock, ControllerRig& rig, HoldDurations& holds,
                                 CommandTable& events, Hooks hooks)
    : clock_(clock),
      rig_(rig),
      holds_(holds),
      events_(events),
      hooks_(std::move(hooks)),
      hold_(clock, rig, holds),
      cleaning_(clock, rig),
      share_(clock, rig, holds) {
  // Both listeners capture this, which is one reason the model must stay at a fixed address.
  cleaning_.setChangeListener([this] { publish(); });
  share_.setChangeListener([this] { events_.emit(EVENT_SHARE_PROGRESS, share_.toJson()); });
}

void ControllerModel::onPatch(const rig::RigStatePatch& patch, const rig::RigState& state) {
  hold_.onPatch(patch, state);
  cleaning_.onPatch(patch, state);
  unit_.onPatch(patch, state);
  sessions_.onPatch(patch, state);
  // Published after the parts have taken the patch, so one event carries their combined result.
  publish();
}

// Fire: a press while the rig reports heating stops it; otherwise a session starts, with
// stealthFire under Advanced Stealth.
Task<bool> ControllerModel::fire() {
  if (rig_.state().heating) co_return co_await rig_.stopHeat();
  if (hooks_.stealth && hooks_.stealth()) co_return co_await rig_.stealthFire();
  co_return co_await rig_.startHeat();
}

std::optional<int> ControllerModel::commitHoldField(std::string_view text) {
  auto applied = hold_.commitField(text);
  publish();
  return applied;
}

void ControllerModel::slideHold(int seconds) {
  hold_.slide(seconds);
  publish();
}

Task<bool> ControllerModel::chooseDisplayUnit(rig::TempUnit unit) {
  const bool setRig = unit_.choose(unit, rig_.state());
  // Published before the rig is asked, so the page shows the new unit without waiting for the
  // answer.
  publish();
  if (!setRig) co_return true;
  co_return co_await rig_.setRigUnit(unit);
}

Task<bool> ControllerModel::startCleaning() {
  return cleaning_.start();
}

Task<void> ControllerModel::cancelCleaning() {
  return cleaning_.cancel();
}

Task<bool> ControllerModel::writeProfile(ProfileWrite write) {
  // Copied out because write is moved into the call below while the progress callback still needs
  // the number.
  const int profile = write.profile;
  ProgressFn progress = [this, profile](const std::string& text) {
    events_.emit(EVENT_PROFILE_PROGRESS, Json{{"profile", profile}, {"text", text}});
    publish();  // the written hold time is the user's hold duration now
  };
  const bool confirmed =
      co_await writeProfileAndVerify(clock_, rig_, holds_, std::move(write), std::move(progress));
  publish();
  co_return confirmed;
}

Task<bool> ControllerModel::importProfiles(std::vector<ImportItem> items) {
  return share_.run(std::move(items));
}

Json ControllerModel::stateJson() const {
  const rig::RigState& s = rig_.state();
  // The remaining time is shown only for a heating rig with a count above 0: 12 gives "12s
  // remaining", otherwise the text is empty.
  const bool heatingWithCount = s.heating && s.countdown > 0;
  return {
      {"holdSeconds", hold_.current()},
      {"holdDurations", holdMapJson(holds_.map())},
      {"displayUnit", std::string(rig::tempUnitText(unit_.unit()))},
      {"cleaning", cleaning_.toJson()},
      {"view",
       {{"quickAdjust", rig::hasQuickAdjust(rig::linkFirmwareDate(s))},
        {"canAddTime", rig::canAddTime(s)},
        {"modeShown", rig::modeShown(s)},
        {"countdownText",
         heatingWithCount ? std::to_string(s.countdown) + "s remaining" : std::string()}}},
  };
}

void ControllerModel::publish() {
  Json now = stateJson();
  if (now == published_) return;
  // Stored before the emit, so a publish set off by the event compares against the new state.
  // Before the first call published_ is null, so that call always emits.
  published_ = std::move(now);
  events_.emit(EVENT_CONTROLLER_STATE, published_);
}

}  // namespace trovik::app
