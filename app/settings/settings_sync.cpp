/*
 * Tracks which columns are still owed to the account and settles them in one run() loop.
 * settingsChanged() finds the changed columns by comparing with last_ and marks them in pending_,
 * which is saved at every change. The timers, communityChanged() and resume() only raise a flag
 * and call kick(); run() then uploads what is due and downloads the rest. pushNow() sends its
 * columns directly, but shares the handling of success and failure. Work that waits for the
 * backend notes account_ first and drops its result if a sign-out has moved the number.
 */
#include "app/settings/settings_sync.h"

#include "community/describe_error.h"

namespace trovik::app {
namespace {

// The text with a full stop at its end.
std::string sentence(std::string text) {
  // The empty test must come first, as back() is undefined on an empty string.
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

// Takes the names from a row with nothing filled in, so it relies on appSettingsColumns() listing
// unset columns too.
std::set<std::string> allColumns() {
  const Json all = community::appSettingsColumns({});
  std::set<std::string> columns;
  for (const auto& [column, value] : all.items()) columns.insert(column);
  return columns;
}

// The pending columns as stored: an array of column names; any other value means all.
std::set<std::string> readPending(const PreferenceStore& prefs) {
  const std::optional<std::string> text = prefs.get(SETTINGS_PENDING_KEY);
  if (!text) return {};
  // With exceptions off, broken text gives a discarded value, which is no array and so counts as
  // all columns.
  const Json stored = Json::parse(*text, nullptr, false);
  if (!stored.is_array()) return allColumns();
  // Unknown names are dropped because uploadOnce() looks each pending column up with at(), which
  // throws on a missing one.
  const std::set<std::string> known = allColumns();
  std::set<std::string> columns;
  for (const Json& column : stored)
    if (column.is_string() && known.count(column.get<std::string>()) != 0)
      columns.insert(column.get<std::string>());
  return columns;
}

// The row without the given columns (a download leaves those settings alone).
community::AppSettingsRow without(community::AppSettingsRow row,
                                  const std::set<std::string>& columns) {
  const auto drop = [&columns](const char* column, auto& field) {
    if (columns.count(column) != 0) field.reset();
  };
  // Each synced column needs its line here; one left out would be overwritten by a download while
  // its local change is still due.
  drop("auto_connect", row.autoConnect);
  drop("low_battery_enabled", row.lowBatteryEnabled);
  drop("low_battery_threshold", row.lowBatteryThreshold);
  drop("low_battery_dismissed", row.lowBatteryDismissed);
  drop("advanced_stealth", row.advancedStealth);
  drop("native_promo_dismissed", row.nativePromoDismissed);
  drop("tollivar_shown", row.tollivarShown);
  return row;
}

}  // namespace

// Compares the two as account rows, so a setting without a column never shows up. A column missing
// from the earlier row compares as null.
std::set<std::string> changedColumns(const AppSettings& before, const AppSettings& after) {
  const Json was = community::appSettingsColumns(rowOf(before));
  const Json now = community::appSettingsColumns(rowOf(after));
  std::set<std::string> changed;
  for (const auto& [column, value] : now.items())
    if (was.value(column, Json()) != value) changed.insert(column);
  return changed;
}

community::AppSettingsRow rowOf(const AppSettings& s) {
  community::AppSettingsRow row;
  row.autoConnect = s.autoConnect;
  row.lowBatteryEnabled = s.lowBatteryEnabled;
  row.lowBatteryThreshold = s.lowBatteryThreshold;
  row.lowBatteryDismissed = s.lowBatteryDismissed;
  row.advancedStealth = s.advancedStealth;
  row.nativePromoDismissed = s.nativePromoDismissed;
  row.tollivarShown = s.tollivarShown;
  return row;
}

// Fields that without() has reset are passed on unset.
RemoteAppSettings remoteOf(const community::AppSettingsRow& row) {
  return {.autoConnect = row.autoConnect,
          .lowBatteryEnabled = row.lowBatteryEnabled,
          .lowBatteryThreshold = row.lowBatteryThreshold,
          .lowBatteryDismissed = row.lowBatteryDismissed,
          .advancedStealth = row.advancedStealth,
          .nativePromoDismissed = row.nativePromoDismissed,
          .tollivarShown = row.tollivarShown};
}

// The quiet timer's push ignores the settings it is handed, because uploadOnce() reads the current
// ones. last_ starts from the store, so the first change is compared with what was stored at
// construction.
SettingsSync::SettingsSync(Clock& clock, community::Backend& backend, AppSettingsStore& settings,
                           PreferenceStore& prefs, Logger& log, Hooks hooks)
    : backend_(backend),
      settings_(settings),
      prefs_(prefs),
      log_(log),
      hooks_(std::move(hooks)),
      quiet_(clock, {.enabled = [this] { return active(); },
                     .push = [this](const AppSettings&) { wantUpload(); }}),
      retry_(clock),
      last_(settings.read()),
      pending_(readPending(prefs)) {
  // Only a sign-out matters here; a sign-in starts nothing by itself.
  userChanges_ = backend.onUserChanged([this](const std::optional<community::AuthUser>& user) {
    if (!user) signedOut();
  });
}

void SettingsSync::settingsChanged(const AppSettings& settings, SettingsSource source) {
  const std::set<std::string> changed = changedColumns(last_, settings);
  // Updated for remote changes too; otherwise the next local change would also mark the columns
  // the account had just sent.
  last_ = settings;
  // A setting that is not synced (the notification switches) marks and sends nothing.
  if (changed.empty()) return;
  // Asks hooks_.enabled() rather than active(), so a change made during halt() is still recorded
  // and resume(false) can send it, while quiet_ starts no timer for it.
  if (source == SettingsSource::Local && hooks_.enabled()) markPending(changed);
  quiet_.changed(settings, source);
}

void SettingsSync::communityChanged(bool on, std::int64_t refresh) {
  const std::pair now{on, refresh};
  // Repeating a pair does nothing: {true, 3} twice asks for one download, {true, 4} for another.
  if (community_ == now) return;
  community_ = now;
  if (!on || !active()) return;
  downloadWanted_ = true;
  kick();
}

// Opting in: this computer's settings become the account's, all seven columns.
Task<community::BackendResult<void>> SettingsSync::pushNow() {
  quiet_.cancel();
  // Marked before sending, so a push that fails or is cut short by a restart leaves every column
  // due.
  markPending(allColumns());
  const std::uint64_t account = account_;
  Json columns = community::appSettingsColumns(currentRow());
  // A copy, because the columns are moved into the call and uploaded() needs the values that were
  // sent.
  const Json sent = columns;
  community::BackendResult<void> pushed =
      co_await community::pushAppSettingsColumns(backend_, std::move(columns));
  // After a sign-out the caller still gets the result, but the pending columns and the error are
  // left alone.
  if (account != account_) co_return pushed;
  if (!pushed.ok()) {
    uploadFailed(pushed.error());
    co_return pushed;
  }
  uploaded(sent);
  co_return pushed;
}

Task<void> SettingsSync::halt() {
  halted_ = true;
  quiet_.cancel();
  retry_.cancel();
  // With both flags down, run() ends after the call it is waiting for. No change is lost, since
  // pending_ stays.
  uploadWanted_ = downloadWanted_ = false;
  if (!running_) co_return;
  OneShot<bool> idle;
  // Has to be in idle_ before the wait begins, as run() wakes only what it finds there.
  idle_ = idle;
  (void)co_await idle;
}

void SettingsSync::resume(bool rowDeleted) {
  halted_ = false;
  if (rowDeleted) {
    pending_.clear();
    savePending();
    setError(std::nullopt);
    return;
  }
  // halt() dropped the timers and flags, so without this the due columns would wait for the next
  // change or refresh.
  if (!pending_.empty()) wantUpload();
}

void SettingsSync::signedOut() {
  // A call begun under number 0 finds 1 when it answers and leaves the state cleared below
  // untouched.
  ++account_;
  quiet_.cancel();
  retry_.cancel();
  uploadWanted_ = downloadWanted_ = false;
  pending_.clear();
  savePending();
  setError(std::nullopt);
}

void SettingsSync::markPending(const std::set<std::string>& columns) {
  pending_.insert(columns.begin(), columns.end());
  savePending();
}

void SettingsSync::savePending() {
  if (pending_.empty()) {
    // An absent key is what readPending() takes as nothing due.
    prefs_.remove(SETTINGS_PENDING_KEY);
    return;
  }
  Json columns = Json::array();
  for (const std::string& column : pending_) columns.push_back(column);
  prefs_.set(SETTINGS_PENDING_KEY, columns.dump());
}

void SettingsSync::wantUpload() {
  uploadWanted_ = true;
  kick();
}

// One run at a time, so an older upload never lands after a newer one and a download never
// overtakes an upload.
void SettingsSync::kick() {
  // A run already going tests the flags again before it ends, so a request made meanwhile gets its
  // own round.
  if (!running_) tasks_.spawn(run());
}

// What is due here goes up before a download, so the account has it; the download then
// applies every setting not due here, whether that upload went through or not.
Task<void> SettingsSync::run() {
  running_ = true;
  while (uploadWanted_ || downloadWanted_) {
    if (!active()) {
      uploadWanted_ = downloadWanted_ = false;
      break;
    }
    // Both flags are taken down before any waiting, so a request that arrives during a call raises
    // them afresh and the loop goes round again.
    const bool download = std::exchange(downloadWanted_, false);
    const bool upload = std::exchange(uploadWanted_, false) || download;
    if (upload && !pending_.empty()) {
      // This upload carries the current values, so a send still waiting for the quiet time would
      // only repeat them.
      quiet_.cancel();
      const bool sent = co_await uploadOnce();
      (void)sent;
    }
    // Asked again because sync may have been halted or switched off during the upload.
    if (download && active()) co_await downloadOnce();
  }
  running_ = false;
  // Empties idle_ before waking halt(), so each wait is answered once.
  if (idle_) std::exchange(idle_, std::nullopt)->set(true);
}

// Sends the columns due, with the values they have now.
Task<bool> SettingsSync::uploadOnce() {
  const Json all = community::appSettingsColumns(currentRow());
  Json columns = Json::object();
  // With only "auto_connect" due, the upload holds that one column and leaves the account's others
  // alone.
  for (const std::string& column : pending_) columns[column] = all.at(column);
  const bool sent = co_await upload(std::move(columns));
  co_return sent;
}

Task<bool> SettingsSync::upload(Json columns) {
  // This upload takes the place of a waiting retry; if it fails, uploadFailed() starts a new one.
  retry_.cancel();
  const std::uint64_t account = account_;
  const Json sent = columns;
  community::BackendResult<void> pushed =
      co_await community::pushAppSettingsColumns(backend_, std::move(columns));
  if (account != account_) co_return false;
  if (!pushed.ok()) {
    uploadFailed(pushed.error());
    co_return false;
  }
  uploaded(sent);
  co_return true;
}

Task<void> SettingsSync::downloadOnce() {
  const std::uint64_t account = account_;
  community::BackendResult<std::optional<community::AppSettingsRow>> row =
      co_await community::fetchAppSettings(backend_);
  if (account != account_) co_return;
  if (!row.ok()) {
    log_.log("settings sync: download failed: " + row.error().message);
    setError("Your app settings couldn't be loaded from your account: " +
             sentence(community::describeError(row.error())));
    co_return;
  }
  // While columns are still due, the error of their failed upload stays; a good download clears it
  // only when nothing is.
  if (pending_.empty()) setError(std::nullopt);
  // Settings changed here and not yet on the account (also while this download ran) keep
  // their local value; they go up with the next upload.
  if (row->has_value()) settings_.applyRemote(remoteOf(without(**row, pending_)));
}

// A column changed again while the upload was on its way is still due; its own upload
// follows.
void SettingsSync::uploaded(const Json& sent) {
  // If a threshold of 20 was sent and is 15 by now, its column stays due; if it went to 15 and
  // back to 20, the account already has it and it is erased.
  const Json now = community::appSettingsColumns(currentRow());
  for (const auto& [column, value] : sent.items())
    if (now.value(column, Json()) == value) pending_.erase(column);
  savePending();
  setError(std::nullopt);
}

void SettingsSync::uploadFailed(const community::BackendError& error) {
  log_.log("settings sync: upload failed: " + error.message);
  setError("Your app settings couldn't be saved to your account: " +
           sentence(community::describeError(error)) +
           " They're kept on this computer and go up at the next try.");
  // pending_ is untouched, and the retry goes through run(), so it sends the values of that
  // moment.
  retry_.start(RETRY, [this] { wantUpload(); });
}

community::AppSettingsRow SettingsSync::currentRow() const {
  return rowOf(settings_.read());
}

void SettingsSync::setError(std::optional<std::string> error) {
  // The same failure at every retry tells the listener only once.
  if (error_ == error) return;
  // Stored before the hook runs, so a toJson() called from there already has the new text.
  error_ = std::move(error);
  if (hooks_.changed) hooks_.changed();
}

Json SettingsSync::toJson() const {
  return {{"error", error_ ? Json(*error_) : Json(nullptr)}};
}

}  // namespace trovik::app
