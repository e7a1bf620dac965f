/*
 * Keeps the record of the rig in state_ and sends the commands that change it. A session or
 * settings command stamps the time, patches the record at once and then sends a b9 frame; the
 * report handlers use those stamps to hold off reports that lag behind. A b9 frame restates all
 * the settings together, so it waits until the rig has reported them on this link. Frames pass
 * through write and its queue, and updateState hands each patch to the listener.
 */
#include "rig/rig_service.h"

#include <algorithm>
#include <cstdlib>

#include "rig/conversions.h"
#include "rig/firmware_date.h"
#include "rig/frames.h"
#include "rig/profile_store.h"

namespace trovik::rig {
namespace {

// Turns a Task<bool> into the Task<void> form in which the other background jobs are spawned.
Task<void> ignoreResult(Task<bool> operation) {
  (void)co_await operation;
}

}  // namespace

// The layout starts out as Switch2, the same type openLink assumes when deviceType_ is not set.
RigService::RigService(Clock& clock, HostCommands& host, DeviceChooser& chooser,
                       PreferenceStore& prefs, Logger& log)
    : clock_(clock),
      prefs_(prefs),
      log_(log),
      ble_(host, chooser),
      state_(initialState()),
      layout_(gattLayout(DeviceType::Switch2)),
      statsRefreshTimer_(clock),
      autoTimer_(clock),
      dropWaitTimer_(clock),
      postConnectTimer_(clock) {
  // The stored maps are in the record from the start; listeners learn them with the next
  // patch that carries them.
  ProfileData data = loadProfileData(prefs_, log_);
  state_.profileModes = std::move(data.modes);
  state_.profileCustomCurves = std::move(data.curves);
  state_.profileTemps = std::move(data.temps);
  state_.profileHoldTimes = std::move(data.holdTimes);
}

RigService::~RigService() = default;

// The record is changed before the callback runs, so a listener that reads the state sees the new
// values. It is handed only the patch, not the whole record.
void RigService::updateState(const RigStatePatch& patch) {
  applyPatch(state_, patch);
  if (stateCallback_) stateCallback_(patch);
}

// Worked out from the record on each call, so the answer can change during a link once
// readFirmware has stored the version.
bool RigService::quickAdjust() const {
  return hasQuickAdjust(linkFirmwareDate(state_));
}

// ---- Write path ----

Task<bool> RigService::write(Bytes frame) {
  // With no device the write fails at once and nothing is queued. Otherwise the job carries its
  // own copy of the id and layout, so a frame waiting in the queue still goes to the device it was
  // meant for, even if another is chosen meanwhile.
  if (!deviceId_) co_return false;
  // Named, not a temporary in the co_await expression: GCC 12 destroys such temporaries twice.
  WriteQueue::Job job = [this, id = *deviceId_, layout = layout_, frame = std::move(frame)] {
    return writeNow(id, layout, frame);
  };
  Result<void> r = co_await writeQueue_.run(std::move(job));
  if (!r) {
    log_.log("[BLE] write failed: " + r.error());
    co_return false;
  }
  co_return true;
}

// The parameters are taken by value because the coroutine can be suspended longer than the
// caller's arguments live.
Task<Result<void>> RigService::writeNow(std::string deviceId, GattLayout layout, Bytes frame) {
  co_return co_await ble_.write(std::move(deviceId), layout.frameService,
                                layout.writeCharacteristic, std::move(frame));
}

// Returns at once if settings have arrived, otherwise polls every SETTINGS_POLL until the timeout.
Task<bool> RigService::settingsReady(Duration timeout) {
  if (settingsReceived_) co_return true;
  const std::int64_t connectionId = state_.connectionId;
  const std::int64_t deadline = clock_.nowMs() + timeout.count();
  while (clock_.nowMs() < deadline) {
    co_await sleepFor(clock_, SETTINGS_POLL);
    // Checked before the flag, so that settings reported on a newer link do not release a command
    // issued for the old one.
    if (!state_.connected || state_.connectionId != connectionId) co_return false;
    if (settingsReceived_) co_return true;
  }
  log_.log("[BLE] rig hasn't reported its settings yet; not sending b9 with guessed values");
  co_return false;
}

// Fills the frame from the record, with overrides for the values that must differ from it.
// Extensions are clamped, so 12 would go out as 9.
Bytes RigService::buildB9(bool heat, int extensions, B9Overrides overrides) const {
  const bool qa = quickAdjust();
  ControlSettings s;
  s.profile = overrides.profile.value_or(activeProfile());
  s.lightMode = state_.lightMode;
  s.autoShutOffMinutes = state_.autoShutOff;
  s.celsius = qa && state_.rigUnit == TempUnit::C;
  s.heat = heat;
  s.haptics = state_.haptic;
  s.extensions = std::clamp(extensions, 0, 9);
  s.brightness = overrides.brightness.value_or(state_.brightness);
  // Outside a session the recorded offset is not sent: without an override the frame carries 0.
  // Without quick adjust the offset is 0 in any case.
  const int offset = overrides.offset.value_or(state_.heating ? state_.tempOffset : 0);
  s.tempOffsetF = qa ? std::clamp(offset, -MAX_TEMP_OFFSET_F, MAX_TEMP_OFFSET_F) : 0;
  s.quickAdjust = qa;
  return controlFrame(s);
}

// The heat flag, extensions and overrides are those of the call, while the other settings are read
// after the wait and may have changed in between.
Task<bool> RigService::writeB9(bool heat, int extensions, B9Overrides overrides) {
  const bool ready = co_await settingsReady();
  if (!ready) co_return false;
  // Built after the wait, so the frame restates the settings the rig has just reported.
  Bytes frame = buildB9(heat, extensions, overrides);
  co_return co_await write(std::move(frame));
}

// For callers that cannot wait, such as the report handler onStatus. The operation runs in the
// background and a false result only leaves a log line.
void RigService::logFailure(Task<bool> operation, std::string what) {
  background_.spawn(logIfFalse(std::move(operation), std::move(what)));
}

Task<void> RigService::logIfFalse(Task<bool> operation, std::string what) {
  const bool ok = co_await operation;
  if (!ok) log_.log("[BLE] " + what + " failed");
}

void RigService::requestStatsRefresh() {
  if (!deviceId_) return;
  // A later time frame makes the rig report its statistics afresh; the result is not needed.
  background_.spawn(ignoreResult(write(timeFrame(clock_.localTime()))));
}

// ---- Sessions ----

Task<bool> RigService::startHeat() {
  return sessionStart(false);
}
Task<bool> RigService::stealthFire() {
  return sessionStart(true);
}

// Shows the session as running before the rig has confirmed it. The stamp comes first, so that a
// report still saying "not heating" is held off, and the old values are saved before the patch
// overwrites them.
Task<bool> RigService::sessionStart(bool stealth) {
  lastStartAt_ = clock_.nowMs();
  const int hold = state_.holdTime;
  RigStatePatch restore;
  restore.heating = state_.heating;
  restore.countdown = state_.countdown;
  restore.sessionExtend = state_.sessionExtend;
  restore.sessionMaxReached = state_.sessionMaxReached;
  restore.maxExtensions = state_.maxExtensions;

  RigStatePatch start;
  start.heating = true;
  start.countdown = hold;
  start.sessionExtend = 0;
  start.sessionMaxReached = false;
  start.maxExtensions = maxExtensionsFor(hold);
  start.tempOffset = 0;
  updateState(start);

  // The frame is built after a wait during which a report may put an old offset back into the
  // record. The override makes a new session start at 0 regardless.
  B9Overrides overrides{.offset = 0};
  // Under Advanced Stealth the session frame lights the rig fully; the record keeps its value.
  if (stealth) overrides.brightness = 100;
  const bool ok = co_await writeB9(true, 0, overrides);
  if (!ok && !stealth) updateState(restore);
  co_return ok;
}

// Mirrors sessionStart: the stamp makes this the latest command, so onStatus holds off reports
// that still say heating, and a failed write puts the saved values back.
Task<bool> RigService::stopHeat() {
  lastStopAt_ = clock_.nowMs();
  RigStatePatch restore;
  restore.heating = state_.heating;
  restore.countdown = state_.countdown;
  restore.sessionExtend = state_.sessionExtend;
  RigStatePatch stop;
  stop.heating = false;
  stop.countdown = 0;
  stop.sessionExtend = 0;
  updateState(stop);
  // The record already says not heating, for which buildB9 would send an offset of 0. The override
  // keeps the current offset in the stop frame.
  const B9Overrides overrides{.offset = state_.tempOffset};
  const bool ok = co_await writeB9(false, 0, overrides);
  if (!ok) updateState(restore);
  co_return ok;
}

// Adds ten seconds, up to 90 in all: from 85 s and one extension the record goes to 90 s and two.
// A failed write is not rolled back; once the cooldown has passed, the next status report sets
// both values.
Task<bool> RigService::addTime() {
  if (state_.sessionMaxReached || state_.sessionExtend >= state_.maxExtensions) co_return false;
  lastAddTimeAt_ = clock_.nowMs();
  const int n = std::min(state_.sessionExtend + 1, state_.maxExtensions);
  RigStatePatch patch;
  patch.countdown = std::min(90, state_.countdown + 10);
  patch.sessionExtend = n;
  updateState(patch);
  const bool ok = co_await writeB9(true, n, B9Overrides{});
  co_return ok;
}

// Works only during a session and with quick adjust. Any direction that is not negative counts as
// up, and a step that would pass the limit is refused instead of being cut to fit.
Task<bool> RigService::nudgeTemp(int direction) {
  if (!quickAdjust() || !state_.heating) co_return false;
  const int step = direction < 0 ? -QUICK_ADJUST_STEP_F : QUICK_ADJUST_STEP_F;
  const int old = state_.tempOffset;
  const int offset = old + step;
  if (std::abs(offset) > MAX_TEMP_OFFSET_F) co_return false;
  // Opens the window in which onStatus keeps the local offset instead of the reported one.
  lastNudgeAt_ = clock_.nowMs();
  RigStatePatch patch;
  patch.tempOffset = offset;
  updateState(patch);
  const B9Overrides overrides{.offset = offset};
  const bool ok = co_await writeB9(true, state_.sessionExtend, overrides);
  if (!ok) {
    RigStatePatch back;
    back.tempOffset = old;
    updateState(back);
  }
  co_return ok;
}

// ---- Device settings and cleaning ----

Task<bool> RigService::writeSetting(RigStatePatch patch) {
  // Opens the echo window before the record changes, so that a report with the old settings cannot
  // undo the change.
  lastSettingsAt_ = clock_.nowMs();
  updateState(patch);
  // The b9 frame also carries the heat flag and the extensions, so the current ones are repeated.
  // Sending false here would end a running session.
  const bool ok = co_await writeB9(state_.heating, state_.sessionExtend, B9Overrides{});
  co_return ok;
}

Task<bool> RigService::setHaptic(bool on) {
  RigStatePatch p;
  p.haptic = on;
  return writeSetting(std::move(p));
}

Task<bool> RigService::setBrightness(int percent) {
  RigStatePatch p;
  p.brightness = percent;
  return writeSetting(std::move(p));
}

Task<bool> RigService::setLightMode(int value) {
  RigStatePatch p;
  p.lightMode = value;
  return writeSetting(std::move(p));
}

Task<bool> RigService::setAutoShutOff(int minutes) {
  RigStatePatch p;
  p.autoShutOff = minutes;
  return writeSetting(std::move(p));
}

Task<bool> RigService::setRigUnit(TempUnit unit) {
  // Without quick adjust buildB9 always sends °F, so the change could never reach the rig.
  if (!quickAdjust()) co_return false;
  RigStatePatch p;
  p.rigUnit = unit;
  co_return co_await writeSetting(std::move(p));
}

// Cleaning uses a frame of its own that restates no settings, so it neither waits for them nor
// patches the record.
Task<bool> RigService::startClean() {
  return write(cleaningFrame(true));
}
Task<bool> RigService::stopClean() {
  return write(cleaningFrame(false));
}

}  // namespace trovik::rig
