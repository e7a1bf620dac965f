/*
 * Declares the hub between the program and one rig reached over Bluetooth LE. User operations
 * become frames for the rig, and the rig's notifications come back as decoded reports, each with
 * its own handler. Both directions meet in one RigState: buildB9 reads it to make a control frame,
 * while changes travel as RigStatePatch values, which is also what the state callback receives.
 * Time stamps of recent commands sit beside the window lengths, and a watch loop with its timers
 * looks after links that the user did not open by hand. The fields carry no locks because all work
 * shares one loop.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/host_commands.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/task_set.h"
#include "rig/ble_client.h"
#include "rig/gatt_layout.h"
#include "rig/reports.h"
#include "rig/rig_state.h"
#include "rig/write_queue.h"

namespace trovik::rig {

// Keys of the last manually connected rig and the per-model caches of its name and serial.
inline constexpr const char* DEVICE_ID_KEY = "switch2_device_id";
inline constexpr const char* DEVICE_TYPE_KEY = "switch2_device_type";
// Ends in an underscore because a model-specific part follows; cacheKey takes such a prefix
// together with the model. Stored values are found by the exact text, so changing a key or prefix
// leaves earlier values unread.
inline constexpr const char* DEVICE_NAME_KEY_PREFIX = "switch2_device_name_";
inline constexpr const char* DEVICE_SERIAL_KEY_PREFIX = "switch2_device_serial_";

// Overrides of what the control frame otherwise takes from the record.
struct B9Overrides {
  // An empty member means "take it from the record". Zero is a value like any other here, so an
  // offset of 0 is an override and not the same as leaving the offset out.
  std::optional<int> profile = std::nullopt;
  std::optional<int> brightness = std::nullopt;
  std::optional<int> offset = std::nullopt;
};

// The one device service: owns the live RigState, orders every frame through one write
// queue, interprets the rig's reports, runs sessions, settings and profiles, and connects,
// drops, reconnects and disconnects. Operations yield booleans and never throw; reasons go
// to the log. Everything runs on the injected clock's loop.
class RigService {
 public:
  using StateCallback = std::function<void(const RigStatePatch&)>;

  // Session windows.
  static constexpr Duration CMD_COOLDOWN{500};
  static constexpr Duration SETTINGS_ECHO_MS{1500};
  static constexpr Duration NUDGE_ECHO_MS{1500};
  static constexpr Duration MODE_WINDOW{2000};
  static constexpr Duration PROFILE_WINDOW{2000};
  static constexpr Duration STATS_DELAY{2000};
  static constexpr Duration SETTINGS_WAIT{3000};
  // A full SETTINGS_WAIT has room for 3000 / 50 = 60 intervals of this length.
  static constexpr Duration SETTINGS_POLL{50};
  static constexpr Duration FRAME_GAP{100};  // between the frames of a curve or a name
  static constexpr int QUICK_ADJUST_STEP_F = 5;
  // Connection.
  static constexpr Duration AUTO_CONNECT_SETTLE_MS{2000};
  static constexpr Duration RECONNECT_AFTER_DROP_MS{15000};
  static constexpr Duration AUTO_RETRY_MS{4000};
  static constexpr Duration WATCH_RESTART{1000};
  static constexpr Duration AUTO_CONNECT_TIMEOUT{5000};
  static constexpr Duration MANUAL_CONNECT_TIMEOUT{10000};
  static constexpr Duration POST_CONNECT_SYNCING{7000};
  static constexpr Duration FIRMWARE_RETRY{2000};
  static constexpr std::size_t MAX_NAME_CHARS = 29;

  // The clock, the preference store and the logger are kept as references, so they must outlive
  // the service.
  RigService(Clock& clock, HostCommands& host, DeviceChooser& chooser, PreferenceStore& prefs,
             Logger& log);
  // A copy would share the link, the queued writes and the timers with the original, so there is
  // exactly one owner.
  RigService(const RigService&) = delete;
  RigService& operator=(const RigService&) = delete;
  ~RigService();

  // Holds one callback: a second call replaces the first. Setting it does not replay the current
  // record, so a new listener reads getState() for its starting point and then applies the patches
  // it receives.
  void setStateCallback(StateCallback callback) { stateCallback_ = std::move(callback); }
  // Returns the live record, not a snapshot. Its contents can change whenever the loop runs other
  // work, so copy it before holding on to it across a suspension.
  const RigState& getState() const { return state_; }

  // Sessions.
  Task<bool> startHeat();
  Task<bool> stopHeat();
  Task<bool> addTime();
  Task<bool> stealthFire();
  // Only stores the flag; nothing is sent to the rig by this call.
  void setStealthMode(bool on) { stealthMode_ = on; }
  Task<bool> nudgeTemp(int direction);

  // Device settings and cleaning assist.
  Task<bool> setHaptic(bool on);
  Task<bool> setBrightness(int percent);
  Task<bool> setLightMode(int value);
  Task<bool> setAutoShutOff(int minutes);
  Task<bool> setRigUnit(TempUnit unit);
  Task<bool> startClean();
  Task<bool> stopClean();

  // Profiles and curves.
  Task<bool> setProfile(int profile);
  Task<bool> setTemperature(int tempF);
  Task<bool> setProfileTemperature(int profile, int tempF);
  Task<bool> setHeatMode(int code);
  Task<bool> setProfileMode(int profile, int code);
  Task<bool> setHoldTime(int seconds, std::optional<int> profile = std::nullopt);
  Task<bool> setCustomCurve(Curve points);
  Task<bool> setProfileCustomCurve(int profile, Curve points);

  // Connection.
  Task<bool> connect(DeviceType model);
  Task<void> disconnect();
  void setAutoConnectEnabled(bool on);
  void startBackgroundScan() { startWatchLoop(); }
  void stopBackgroundScan();
  Task<bool> tryAutoConnect();
  std::optional<std::string> getDeviceName();
  Task<bool> setDeviceName(std::string name);
  // Reads the service's own field, which is separate from linkSerial in the record.
  std::optional<std::string> getDeviceSerial() const { return deviceSerial_; }
  bool isSupported() const { return true; }
  bool hasPermissionsBackend() const { return true; }

  // The control frame from the record (exposed for the frame tests).
  Bytes buildB9(bool heat, int extensions, B9Overrides overrides = {}) const;
  // Every notification of the rig's notify characteristic arrives here.
  void handleNotificationData(const Bytes& data);

 private:
  // Record and frames.
  void updateState(const RigStatePatch& patch);
  Task<bool> write(Bytes frame);
  // Takes the device id, layout and frame by value, so a write that is waiting keeps the target it
  // was given even if deviceId_ or layout_ changes meanwhile. The Result carries the reason for a
  // failure, which the plain boolean of write() cannot.
  Task<Result<void>> writeNow(std::string deviceId, GattLayout layout, Bytes frame);
  Task<bool> settingsReady(Duration timeout = SETTINGS_WAIT);
  Task<bool> writeB9(bool heat, int extensions, B9Overrides overrides = {});
  Task<bool> writeTempPacket(int tempF, std::optional<int> profile = std::nullopt);
  Task<bool> writeSetting(RigStatePatch patch);
  Task<bool> sessionStart(bool stealth);
  Task<bool> writeCurve(int profile, Curve kept);
  void requestStatsRefresh();
  void logFailure(Task<bool> operation, std::string what);
  Task<void> logIfFalse(Task<bool> operation, std::string what);
  bool quickAdjust() const;
  // The record uses 0 for "no profile reported yet", but profile numbers run from 1 to 5. With 0
  // on record this yields 1; with 3 it yields 3.
  int activeProfile() const { return state_.profile != 0 ? state_.profile : 1; }
  // Milliseconds elapsed since a stored stamp. For a stamp still at its initial 0 the result is
  // the whole clock reading.
  std::int64_t since(std::int64_t at) const { return clock_.nowMs() - at; }

  // Reports.
  void onStatus(const StatusReport& r);
  void onProfileTemperature(const ProfileTemperatureReport& r);
  void onHeatMode(const HeatModeReport& r);
  void onHoldTime(const HoldTimeReport& r);
  void onCurve(const CurveReport& r);
  void onStatistics(const StatisticsReport& r);
  void onTotalTime(const TotalTimeReport& r);
  void onSerial(const SerialReport& r);
  void persistModes();
  void persistTemps();
  void persistHoldTimes();
  void persistCurves();

  // Links.
  void setDeviceUuids(DeviceType model) { layout_ = gattLayout(model); }
  Task<Result<void>> connectManually(DeviceType model);
  Task<Result<void>> openLink(bool automatic, std::optional<std::string> name);
  void resetLinkIdentity(std::optional<std::string> name);
  Task<void> readFirmware(std::string deviceId);
  void handleDisconnect();
  void startPostConnectTimer();
  void disconnectQuietly(std::string deviceId);
  Task<void> disconnectIgnoringErrors(std::string deviceId);
  Task<void> stopScanQuietly();
  std::string cacheKey(const char* prefix, std::optional<DeviceType> type) const;

  // Watch loop.
  bool loopShouldRun() const;
  void startWatchLoop();
  Task<void> stopWatchLoop();
  Task<void> watch();
  void onWatchAdvertisement(const ScanResult& result);
  void settle(Duration d);
  Task<void> settled();
  Task<bool> autoAttempt();

  // Members are built in this order, so the clock, preferences and logger references are bound
  // before the BLE client and the state that follow.
  Clock& clock_;
  PreferenceStore& prefs_;
  Logger& log_;
  BleClient ble_;
  RigState state_;
  StateCallback stateCallback_;

  std::optional<std::string> deviceId_;
  std::optional<DeviceType> deviceType_;
  // Replaced as a whole by setDeviceUuids, which changes nothing else; deviceType_ and the
  // record's deviceType have to be set separately to stay in step with it.
  GattLayout layout_;
  WriteQueue writeQueue_;
  bool settingsReceived_ = false;
  bool stealthMode_ = false;
  bool prevHeating_ = false;
  // This and the stamps after it are clock readings in milliseconds, in the form since() expects.
  std::int64_t lastStartAt_ = 0;
  std::int64_t lastStopAt_ = 0;
  std::int64_t lastAddTimeAt_ = 0;
  std::int64_t lastSettingsAt_ = 0;
  std::int64_t lastNudgeAt_ = 0;
  std::int64_t modeChangedAt_ = 0;
  std::int64_t profileChangedAt_ = 0;
  Timer statsRefreshTimer_;

  std::optional<std::string> deviceName_;
  std::optional<std::string> deviceSerial_;
  std::int64_t connSeq_ = 0;
  bool userDisconnected_ = false;
  bool autoConnectEnabled_ = false;
  bool autoLoopRunning_ = false;
  bool autoAttemptRunning_ = false;
  bool pickerOpen_ = false;
  bool scanActive_ = false;
  bool scanUnsupported_ = false;
  std::int64_t droppedAt_ = 0;
  // Destruction runs in reverse order, so these timers go before the callback, the record and the
  // BLE client declared above them.
  Timer autoTimer_;
  Timer dropWaitTimer_;
  Timer postConnectTimer_;

  // Declared last: destroyed first, so no background coroutine outlives the fields above.
  TaskSet background_;
};

}  // namespace trovik::rig
