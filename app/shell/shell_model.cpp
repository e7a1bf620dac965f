/*
 * Keeps the state of the window around the screens and sends it to the page as one record. Link
 * changes, view changes and name writes update single fields and end in publish(), which builds
 * the whole record and drops it when nothing differs. linkChanged() also feeds the connection key,
 * the overlay and the stealth logic.
 */
#include "app/shell/shell_model.h"

namespace trovik::app {

// The stealth hook for the brightness is a plain call, while the rig's write has to be awaited, so
// the write is spawned as a task of its own.
ShellModel::ShellModel(Clock& clock, PreferenceStore& prefs, rig::RigService& rig,
                       AppSettingsStore& settings, Hooks hooks)
    : prefs_(prefs),
      rig_(rig),
      settings_(settings),
      hooks_(std::move(hooks)),
      overlay_(clock, [this] { publish(); }),
      stealth_({.setStealthMode = [this](bool on) { rig_.setStealthMode(on); },
                .setBrightness = [this](int percent) { tasks_.spawn(sendBrightness(percent)); }}) {
  // Lets a switch of Advanced Stealth act at once, without waiting for the next rig patch.
  settingsChanges_ = settings_.subscribe([this](const AppSettings& s, SettingsSource) {
    const auto& state = rig_.getState();
    stealth_.update(state.connected, state.connectionId, s.advancedStealth);
  });
}

void ShellModel::start() {
  communityOn_ = hooks_.readCommunityOn();
  publish();
}

void ShellModel::linkChanged(const rig::RigStatePatch& patch) {
  const auto& state = rig_.getState();
  const bool connecting = hooks_.connecting();
  // The key has to be updated before the overlay, which restarts its hold when the key moves.
  key_.update(state.connected, connecting);
  overlay_.update({.connected = state.connected,
                   .connecting = connecting,
                   .a3ReceivedCount = state.a3ReceivedCount,
                   .a9ReceivedCount = state.a9ReceivedCount,
                   .postConnectSyncing = state.postConnectSyncing,
                   .connectionKey = key_.value()});
  if (patch.brightness) stealth_.brightnessReported(*patch.brightness);
  stealth_.update(state.connected, state.connectionId, settings_.read().advancedStealth);
  // The name field starts each connection with the rig's name.
  if (state.connected && namedConnection_ != state.connectionId) {
    namedConnection_ = state.connectionId;
    deviceName_ = rig_.getDeviceName();
  } else if (!state.connected) {
    // Makes the next link read the rig's name again. The last name itself stays, so the field
    // keeps it while unconnected.
    namedConnection_ = -1;
  }
  publish();
}

Task<void> ShellModel::sendBrightness(int percent) {
  // The rig service logs a refused write; the lights sheet shows what the rig reports.
  const bool sent = co_await rig_.setBrightness(percent);
  (void)sent;
}

void ShellModel::setView(View view) {
  const View before = std::exchange(view_, view);
  if (before == View::Social && view != View::Social) {
    // The switch is read again only on leaving Social, and the hub is told even when the value is
    // the same.
    communityOn_ = hooks_.readCommunityOn();
    hooks_.setCommunityOn(communityOn_);
    ++communityRefresh_;
  }
  publish();
}

void ShellModel::setNavHidden(bool hidden) {
  // The flag has no member of its own; toJson() reads it back from the preferences, so it holds
  // across runs.
  prefs_.set(NAV_HIDDEN_KEY, hidden ? "1" : "0");
  publish();
}

void ShellModel::deviceNameWritten(std::string name) {
  deviceName_ = std::move(name);
  publish();
}

Json ShellModel::toJson() const {
  return {{"view", view_ == View::Social ? "social" : "controller"},
          {"navHidden", prefs_.get(NAV_HIDDEN_KEY) == std::optional<std::string>("1")},
          {"connectionKey", key_.value()},
          {"overlay", overlay_.toJson()},
          {"deviceName", deviceName_ ? Json(*deviceName_) : Json(nullptr)},
          {"communityOn", communityOn_},
          {"communityRefresh", communityRefresh_}};
}

void ShellModel::publish() {
  Json now = toJson();
  if (now == published_) return;
  // Stored before the hook runs, so a publish() from inside it compares with the new record and
  // ends there.
  published_ = std::move(now);
  hooks_.changed(published_);
}

// The texts must stay the same as those toJson() sends for "view"; case counts.
std::optional<View> parseView(std::string_view text) {
  if (text == "controller") return View::Controller;
  if (text == "social") return View::Social;
  return std::nullopt;
}

}  // namespace trovik::app
