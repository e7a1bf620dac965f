// The report side of RigService: every notification from the rig, with the time windows
// that keep a report which lags behind a local change from undoing it.
#include <algorithm>
#include <type_traits>

#include "rig/firmware_date.h"
#include "rig/profile_store.h"
#include "rig/rig_service.h"

namespace trovik::rig {
namespace {

template <typename Map>
std::optional<typename Map::mapped_type> lookup(const Map& map, int key) {
  auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

bool isHeatModeCode(int code) {
  return heatModeIndex(code).has_value();
}

}  // namespace

// Receives each notification through the callback that openLink registers. The firmware date is
// taken from the record anew for each report, so the same status bytes can be read differently
// once readFirmware has stored the version.
void RigService::handleNotificationData(const Bytes& data) {
  if (data.size() < 2) return;
  auto report = decodeReport(data, linkFirmwareDate(state_));
  if (!report) return;
  std::visit(
      [this](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        // Only the branch that matches the alternative is compiled into each instantiation. A new
        // type in the Report variant needs its own line here, otherwise its reports are decoded
        // and then silently ignored.
        if constexpr (std::is_same_v<R, StatusReport>) onStatus(r);
        if constexpr (std::is_same_v<R, ProfileTemperatureReport>) onProfileTemperature(r);
        if constexpr (std::is_same_v<R, HeatModeReport>) onHeatMode(r);
        if constexpr (std::is_same_v<R, HoldTimeReport>) onHoldTime(r);
        if constexpr (std::is_same_v<R, CurveReport>) onCurve(r);
        if constexpr (std::is_same_v<R, StatisticsReport>) onStatistics(r);
        if constexpr (std::is_same_v<R, TotalTimeReport>) onTotalTime(r);
        if constexpr (std::is_same_v<R, SerialReport>) onSerial(r);
      },
      *report);
}

// Builds one patch from the report and from the record as it stood before it, so comparisons such
// as p == active see the old profile until updateState runs near the end.
void RigService::onStatus(const StatusReport& r) {
  const int active = state_.profile;
  const bool qa = quickAdjust();
  // Settings bytes right after a local change may still carry the old values.
  const bool echo = settingsReceived_ && since(lastSettingsAt_) < SETTINGS_ECHO_MS.count();
  // Set after echo is worked out, so the first report on a link is taken in full even if a setting
  // was changed a moment ago. settingsReady polls this flag before a b9 frame may go out.
  settingsReceived_ = true;

  RigStatePatch patch;
  patch.lightMode = echo ? state_.lightMode : r.lightMode;
  patch.autoShutOff = echo ? state_.autoShutOff : r.autoShutOffMinutes;
  patch.haptic = echo ? state_.haptic : r.haptic;
  // The recorded brightness stays in three cases: the report is too short to carry one, stealth
  // mode is on, or a local change is still inside the echo window.
  patch.brightness = r.brightness && !stealthMode_ && !echo ? *r.brightness : state_.brightness;
  patch.temperature = r.temperatureF;
  const TempUnit reported = r.rigUnit == 'C' ? TempUnit::C : TempUnit::F;
  // The echo window matters here only with quick adjust, because setRigUnit refuses to change the
  // unit without it.
  patch.rigUnit = qa && echo ? state_.rigUnit : reported;
  if (qa)
    patch.tempOffset =
        since(lastNudgeAt_) < NUDGE_ECHO_MS.count() ? state_.tempOffset : r.tempOffsetF;
  else
    patch.tempOffset = 0;

  // A start, stop or +10 s is not undone by a report sent before the rig saw it. Only the
  // latest of them holds reports off: a stop right after a start is not undone by the rig
  // confirming the stop, nor a start right after a stop.
  const std::int64_t lastOnAt = std::max(lastStartAt_, lastAddTimeAt_);
  // A tie counts as a stop. With a start at 1000 ms and a stop at 1400 ms, a report at 1500 ms
  // that still says heating is recorded as off, provided 100 ms lies inside CMD_COOLDOWN.
  const bool stoppedLast = lastStopAt_ >= lastOnAt;
  const bool justStarted = !stoppedLast && since(lastOnAt) < CMD_COOLDOWN.count();
  const bool justStopped = stoppedLast && since(lastStopAt_) < CMD_COOLDOWN.count();
  if (!r.heating && justStarted)
    patch.heating = true;
  else if (r.heating && justStopped)
    patch.heating = false;
  else
    patch.heating = r.heating;

  patch.battery = r.battery;
  patch.charging = r.charging;
  patch.connected = true;
  patch.a9ReceivedCount = state_.a9ReceivedCount + 1;
  // addTime has already raised the countdown and the extension count in the record. A report sent
  // before the rig handled it would set both back, so they are left alone until the cooldown ends.
  if (since(lastAddTimeAt_) >= CMD_COOLDOWN.count()) {
    patch.countdown = r.countdown;
    patch.sessionExtend = r.extensions;
    if (r.countdown >= 90 && !state_.sessionMaxReached) patch.sessionMaxReached = true;
  }

  const int p = r.profile;
  // Shortly after a profile change, a report naming a profile other than the active one is taken
  // as stale, and both its profile number and its heat mode are skipped.
  if (since(profileChangedAt_) >= PROFILE_WINDOW.count() || p == active) {
    const bool modeWindow = since(modeChangedAt_) < MODE_WINDOW.count();
    if (!modeWindow && p >= 1 && p <= 5 && isHeatModeCode(r.heatMode)) {
      auto modes = state_.profileModes;
      modes[p] = r.heatMode;
      patch.profileModes = std::move(modes);
      if (p == active) patch.heatMode = r.heatMode;
    } else if (!modeWindow && p == active) {
      // The reported code is unknown or the profile lies outside 1 to 5, so the stored mode is
      // used, if there is one.
      if (auto stored = lookup(state_.profileModes, p)) patch.heatMode = *stored;
    }
    patch.profile = p;
    if (p != active) {
      // The profile was switched somewhere other than in this record. A missing or zero
      // temperature leaves the target as it is, but the curve is always replaced, with an empty
      // one if none is stored, so the previous profile's curve does not linger.
      if (auto temp = lookup(state_.profileTemps, p); temp && *temp != 0) patch.targetTemp = *temp;
      patch.customCurve = lookup(state_.profileCustomCurves, p).value_or(Curve{});
    }
  }

  // The edges compare what the rig reported, not patch.heating. After a local start the record
  // already says heating, yet the rise comes only with the first report that confirms it.
  const bool rise = !prevHeating_ && r.heating;
  const bool fall = prevHeating_ && !r.heating;
  prevHeating_ = r.heating;
  if (rise) {
    // These assignments must come after the countdown block, as they override the extension count
    // and the maximum flag it may have put in the same patch.
    patch.sessionExtend = 0;
    patch.sessionMaxReached = false;
    patch.maxExtensions = maxExtensionsFor(sessionLengthAtStart(state_.holdTime, r.countdown));
  }

  const bool modesChanged = patch.profileModes.has_value();
  updateState(patch);
  // persistModes writes the map held in state_, so it has to follow updateState.
  if (modesChanged) persistModes();

  if (stealthMode_ && (rise || fall))
    logFailure(setBrightness(rise ? 100 : 0), "stealth brightness");
  // The refresh waits for STATS_DELAY after a session ends, and a new session that begins before
  // then cancels it.
  if (fall) statsRefreshTimer_.start(STATS_DELAY, [this] { requestStatsRefresh(); });
  if (rise) statsRefreshTimer_.cancel();
}

// Patches carry whole maps, so the stored map is copied, one entry is changed and the copy goes
// into the patch. The heat mode, hold time and curve handlers work the same way, and each touches
// the active value only if the report names the active profile.
void RigService::onProfileTemperature(const ProfileTemperatureReport& r) {
  auto temps = state_.profileTemps;
  temps[r.profile] = r.tempF;
  RigStatePatch patch;
  patch.profileTemps = std::move(temps);
  patch.a3ReceivedCount = state_.a3ReceivedCount + 1;
  patch.linkA3 = state_.linkA3 + 1;
  if (r.profile == state_.profile) patch.targetTemp = r.tempF;
  updateState(patch);
  persistTemps();
}

void RigService::onHeatMode(const HeatModeReport& r) {
  // There is one timestamp for all profiles, so inside the window a report is dropped whichever
  // profile it names.
  if (since(modeChangedAt_) < MODE_WINDOW.count()) return;
  if (r.profile < 1 || r.profile > 5) return;
  auto modes = state_.profileModes;
  modes[r.profile] = r.code;
  RigStatePatch patch;
  patch.profileModes = std::move(modes);
  if (r.profile == state_.profile) patch.heatMode = r.code;
  updateState(patch);
  persistModes();
}

void RigService::onHoldTime(const HoldTimeReport& r) {
  if (r.profile < 1 || r.profile > 5 || r.seconds < 1 || r.seconds > 90) return;
  auto holds = state_.profileHoldTimes;
  holds[r.profile] = r.seconds;
  RigStatePatch patch;
  patch.profileHoldTimes = std::move(holds);
  if (r.profile == state_.profile) patch.holdTime = r.seconds;
  updateState(patch);
}

// A curve arrives in two halves, and each is merged with the stored half it does not carry. With
// five stored points, an AA report of three gives those three plus the old fourth and fifth. An AB
// report of one point then keeps the first three and ends with four in all.
void RigService::onCurve(const CurveReport& r) {
  const Curve previous = lookup(state_.profileCustomCurves, r.profile).value_or(Curve{});
  constexpr std::size_t HALF = 3;
  Curve merged;
  if (!r.secondHalf) {
    // AA: new points 1-3, the previous points from the fourth on.
    merged = r.points;
    // Without the size check, begin() + HALF would run past the end of a shorter curve. The
    // std::min in the other branch guards against the same thing.
    if (previous.size() > HALF)
      merged.insert(merged.end(), previous.begin() + HALF, previous.end());
  } else {
    // AB: the previous first three points, then new points 4-6.
    merged.assign(previous.begin(), previous.begin() + std::min(HALF, previous.size()));
    merged.insert(merged.end(), r.points.begin(), r.points.end());
  }
  auto curves = state_.profileCustomCurves;
  // Copied rather than moved, because merged may still be needed for the active curve below.
  curves[r.profile] = merged;
  RigStatePatch patch;
  patch.profileCustomCurves = std::move(curves);
  if (r.profile == state_.profile) patch.customCurve = std::move(merged);
  updateState(patch);
}

// The two A2 forms each fill part of RigStats. This handler keeps the known total time and
// onTotalTime keeps the other figures, so they can arrive in either order without wiping each
// other.
void RigService::onStatistics(const StatisticsReport& r) {
  RigStats stats = r.stats;
  stats.totalTimeSeconds = state_.stats ? state_.stats->totalTimeSeconds : 0;
  RigStatePatch patch;
  patch.stats = stats;
  updateState(patch);
}

void RigService::onTotalTime(const TotalTimeReport& r) {
  RigStats stats = state_.stats.value_or(RigStats{});
  stats.totalTimeSeconds = r.totalTimeSeconds;
  RigStatePatch patch;
  patch.stats = stats;
  updateState(patch);
}

// The preference entry, one per device type, outlives the link, whereas deviceSerial_ is cleared
// when a link opens or closes.
void RigService::onSerial(const SerialReport& r) {
  if (r.serial.empty()) return;
  deviceSerial_ = r.serial;
  RigStatePatch patch;
  patch.linkSerial = r.serial;
  updateState(patch);
  prefs_.set(cacheKey(DEVICE_SERIAL_KEY_PREFIX, deviceType_), r.serial);
}

void RigService::persistModes() {
  saveProfileValues(prefs_, PROFILE_MODES_KEY, state_.profileModes);
}
void RigService::persistTemps() {
  saveProfileValues(prefs_, PROFILE_TEMPS_KEY, state_.profileTemps);
}
void RigService::persistHoldTimes() {
  saveProfileValues(prefs_, PROFILE_HOLD_TIMES_KEY, state_.profileHoldTimes);
}
void RigService::persistCurves() {
  saveProfileCurves(prefs_, state_.profileCustomCurves);
}

}  // namespace trovik::rig
