/*
 * Gathers rig updates, settings changes, the update check and the page's answers into one alert
 * state. An entry point stores its input, reruns the battery or support-prompt decision that
 * depends on it, and then calls the change listener. The battery rules come from a settings copy
 * taken in start(), so start() belongs before the first rig update. The subscription, timer and
 * tasks call back into this object, so it must stay in place while they can run.
 */
#include "app/alerts/alerts_model.h"

#include <cmath>
#include <string>

#include "app/page_contract.h"

namespace trovik::app {
namespace {

std::string lowBatteryText(int battery) {
  return "Your Switch is at " + std::to_string(battery) + "% battery remaining.";
}

}  // namespace

AlertsModel::AlertsModel(AlertsDeps deps)
    : d_(deps), sessions_(deps.prefs), supportWait_(deps.clock) {}

void AlertsModel::start() {
  // Read before subscribing, so the first onSettings() has real values to compare against.
  lastSettings_ = d_.settings.read();
  settingsChanges_ = d_.settings.subscribe(
      [this](const AppSettings& now, SettingsSource source) { onSettings(now, source); });
  reconsiderSupportPrompt();
  tasks_.spawn(checkForUpdate());
}

void AlertsModel::onRigChange(const rig::RigStatePatch& patch, const rig::RigState& state) {
  // Comes before reconsiderSupportPrompt(), so a session ending in this very update is already in
  // the count it reads.
  sessions_.take(patch, state);
  heating_ = state.heating;
  battery_ = {state.connected, state.battery, state.charging};
  // Asked on the first connection of this run with the warning on, not on every one.
  if (state.connected && !wasConnected_ && !permissionAsked_ && lastSettings_.lowBatteryEnabled) {
    permissionAsked_ = true;
    askPermission();
  }
  wasConnected_ = state.connected;
  // These test whether the patch carries the field, not its value; an update with only a new
  // temperature skips the battery check.
  if (patch.connected || patch.battery || patch.charging) checkBattery();
  reconsiderSupportPrompt();
  notifyChanged();
}

// The user switching the warning on or moving its level re-arms it; the same values arriving
// from the account's settings only take effect for the next reading.
void AlertsModel::onSettings(const AppSettings& now, SettingsSource source) {
  if (source == SettingsSource::Local) {
    const bool switchedOn = now.lowBatteryEnabled && !lastSettings_.lowBatteryEnabled;
    // Forgetting the last reading lets the current level count as a new crossing. With the battery
    // at 18 and the level moved from 15 to 20, checkBattery() below can warn at once; without the
    // re-arm, 18 after 18 crosses nothing.
    if (switchedOn || now.lowBatteryThreshold != lastSettings_.lowBatteryThreshold) watch_.rearm();
    if (switchedOn) askPermission();
  }
  const bool batteryRules = now.lowBatteryEnabled != lastSettings_.lowBatteryEnabled ||
                            now.lowBatteryThreshold != lastSettings_.lowBatteryThreshold ||
                            now.lowBatteryDismissed != lastSettings_.lowBatteryDismissed;
  // Must follow the comparisons above, which need the old values, and precede checkBattery(),
  // which takes its rules from this copy.
  lastSettings_ = now;
  if (batteryRules) checkBattery();
  reconsiderSupportPrompt();
  notifyChanged();
}

void AlertsModel::checkBattery() {
  const LowBatteryRules rules{lastSettings_.lowBatteryEnabled, lastSettings_.lowBatteryThreshold,
                              lastSettings_.lowBatteryDismissed};
  const LowBatteryAlert alert = watch_.check(battery_, rules, windowVisible_);
  // The dialog keeps the level at which it opened; later readings do not change the number shown.
  if (alert.openDialog) lowBatteryDialog_ = battery_.battery;
  if (alert.notify && d_.notifier.permission() == NotificationPermission::Granted)
    d_.notifier.show({"Low battery", lowBatteryText(battery_.battery), "low-battery"});
}

void AlertsModel::askPermission() {
  // A user who has already decided is not asked again. The decision itself is ignored here because
  // checkBattery() reads the permission afresh for each alert.
  if (d_.notifier.permission() != NotificationPermission::Undecided) return;
  d_.notifier.requestPermission([](NotificationPermission) {});
}

void AlertsModel::dismissLowBattery(bool forever) {
  if (forever) d_.settings.write(AppSetting::LowBatteryDismissed, true);
  lowBatteryDialog_.reset();
  notifyChanged();
}

void AlertsModel::answerSupport(bool yes) {
  // Either text counts as answered, so a "no" rules the prompt out just as a "yes" does.
  d_.settings.write(AppSetting::TollivarShown, std::string(yes ? "yes" : "no"));
  supportOpen_ = false;
  supportWait_.cancel();
  notifyChanged();
}

// The prompt opens 1.5 s after the count reaches 3 with the rig idle, no update pending and
// the prompt never answered; any change of those restarts the wait.
void AlertsModel::reconsiderSupportPrompt() {
  if (supportOpen_) return;
  const auto answered = d_.settings.read().tollivarShown;
  SupportInputs inputs{sessions_.count(), heating_, update_.has_value(), answered};
  // Rig updates that change none of these inputs must leave a running wait alone; restarting it on
  // each one could keep the prompt from ever opening.
  if (supportInputs_ == inputs) return;
  supportInputs_ = inputs;
  const bool eligible =
      sessions_.count() >= SUPPORT_PROMPT_SESSIONS && !heating_ && !update_ && !answered;
  if (!eligible) {
    supportWait_.cancel();
    return;
  }
  supportWait_.start(SUPPORT_PROMPT_WAIT, [this] {
    supportOpen_ = true;
    notifyChanged();
  });
}

// Runs once, from start(). No offer leaves the state untouched and the listener uncalled.
Task<void> AlertsModel::checkForUpdate() {
  auto offer = co_await d_.updates.checkForUpdate();
  if (!offer) co_return;
  update_ = std::move(*offer);
  // A pending offer makes the support prompt ineligible, so this cancels a wait still running; a
  // prompt already open stays open.
  reconsiderSupportPrompt();
  notifyChanged();
}

Task<Result<void>> AlertsModel::acceptUpdate() {
  if (!update_) co_return fail("No update to install");
  // A copy, because closeUpdate() can clear update_ while the opener command is awaited.
  const UpdateOffer offer = *update_;
  if (offer.manual) {
    d_.log.log("update: opening the download " + offer.downloadAddress);
    const Json args{{"url", offer.downloadAddress}};
    const auto opened = co_await d_.commands.invoke(CMD_OPENER_OPEN, args);
    // A failed open is only logged: the offer still closes and the caller gets success.
    if (!opened) d_.log.log("update: could not open the download: " + opened.error());
    update_.reset();
    reconsiderSupportPrompt();
    notifyChanged();
    co_return Result<void>{};
  }
  if (downloading_) co_return fail("The update is already downloading");
  // Set before the first suspension, so a second request is refused and closeUpdate() cannot drop
  // the offer during the install.
  downloading_ = true;
  percent_ = 0;
  notifyChanged();
  UpdateService::Progress progress = [this](std::uint64_t got, std::uint64_t total) {
    setPercent(got, total);
  };
  auto installed = co_await d_.updates.installUpdate(offer.downloadAddress, progress);
  // Reached only when the install failed or the restart is still on its way.
  downloading_ = false;
  // update_ is kept, so the page goes back to an offer at 0 percent that can be accepted again.
  percent_ = 0;
  notifyChanged();
  co_return installed;
}

void AlertsModel::setPercent(std::uint64_t received, std::uint64_t total) {
  // An unknown total leaves the percentage where it was and avoids dividing by zero. Otherwise 1
  // byte of 3 gives 33, and receiving more than the total stays at 100.
  if (total == 0) return;
  const double ratio = static_cast<double>(received) / static_cast<double>(total);
  percent_ = static_cast<int>(std::lround(std::min(ratio, 1.0) * 100.0));
  notifyChanged();
}

bool AlertsModel::closeUpdate() {
  if (downloading_) return false;
  update_.reset();
  // With the offer gone the support prompt may become eligible, which starts its wait.
  reconsiderSupportPrompt();
  notifyChanged();
  return true;
}

Json AlertsModel::toJson() const {
  Json update(nullptr);
  if (update_) {
    update = offerToJson(*update_);
    update["downloading"] = downloading_;
    update["percent"] = percent_;
  }
  // A null lowBattery or update means there is no such dialog to draw; downloading and percent
  // exist only inside an offer.
  return {{"lowBattery", lowBatteryDialog_ ? Json{{"battery", *lowBatteryDialog_}} : Json(nullptr)},
          {"supportPrompt", supportOpen_},
          {"sessionsDone", sessions_.count()},
          {"update", update}};
}

void AlertsModel::notifyChanged() {
  if (changed_) changed_();
}

}  // namespace trovik::app
