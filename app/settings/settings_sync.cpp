#include "app/settings/settings_sync.h"

#include "community/describe_error.h"

namespace trovik::app {
namespace {

// The text with a full stop at its end.
std::string sentence(std::string text) {
  if (text.empty() || text.back() != '.') text += '.';
  return text;
}

}  // namespace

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

RemoteAppSettings remoteOf(const community::AppSettingsRow& row) {
  return {.autoConnect = row.autoConnect,
          .lowBatteryEnabled = row.lowBatteryEnabled,
          .lowBatteryThreshold = row.lowBatteryThreshold,
          .lowBatteryDismissed = row.lowBatteryDismissed,
          .advancedStealth = row.advancedStealth,
          .nativePromoDismissed = row.nativePromoDismissed,
          .tollivarShown = row.tollivarShown};
}

SettingsSync::SettingsSync(Clock& clock, community::Backend& backend, AppSettingsStore& settings,
                           PreferenceStore& prefs, Logger& log, Hooks hooks)
    : backend_(backend),
      settings_(settings),
      prefs_(prefs),
      log_(log),
      hooks_(std::move(hooks)),
      quiet_(clock, {.enabled = [this] { return hooks_.enabled(); },
                     .push = [this](const AppSettings&) { wantUpload(); }}),
      retry_(clock),
      pending_(prefs.get(SETTINGS_PENDING_KEY).has_value()) {
  userChanges_ = backend.onUserChanged([this](const std::optional<community::AuthUser>& user) {
    if (!user) signedOut();
  });
}

void SettingsSync::settingsChanged(const AppSettings& settings, SettingsSource source) {
  if (source == SettingsSource::Local && hooks_.enabled()) {
    ++changes_;
    markPending();
  }
  quiet_.changed(settings, source);
}

void SettingsSync::communityChanged(bool on, std::int64_t refresh) {
  const std::pair now{on, refresh};
  if (community_ == now) return;
  community_ = now;
  if (!on || !hooks_.enabled()) return;
  downloadWanted_ = true;
  kick();
}

Task<community::BackendResult<void>> SettingsSync::pushNow() {
  quiet_.cancel();
  markPending();
  const std::uint64_t account = account_;
  const std::uint64_t sent = changes_;
  community::BackendResult<void> pushed =
      co_await community::pushAppSettings(backend_, currentRow());
  if (account != account_) co_return pushed;
  if (!pushed.ok()) {
    uploadFailed(pushed.error());
    co_return pushed;
  }
  uploaded(sent);
  co_return pushed;
}

void SettingsSync::signedOut() {
  ++account_;
  quiet_.cancel();
  retry_.cancel();
  uploadWanted_ = downloadWanted_ = false;
  pending_ = false;
  prefs_.remove(SETTINGS_PENDING_KEY);
  setError(std::nullopt);
}

void SettingsSync::markPending() {
  pending_ = true;
  prefs_.set(SETTINGS_PENDING_KEY, "1");
}

void SettingsSync::wantUpload() {
  uploadWanted_ = true;
  kick();
}

// One run at a time, so an older upload never lands after a newer one and a download never
// overtakes an upload.
void SettingsSync::kick() {
  if (!running_) tasks_.spawn(run());
}

Task<void> SettingsSync::run() {
  running_ = true;
  while (uploadWanted_ || downloadWanted_) {
    if (!hooks_.enabled()) {
      uploadWanted_ = downloadWanted_ = false;
      break;
    }
    if (uploadWanted_) {
      uploadWanted_ = false;
      if (!pending_) continue;
      const bool sent = co_await uploadOnce();
      if (!sent) downloadWanted_ = false;
      continue;
    }
    downloadWanted_ = false;
    // Settings changed here that the account has not seen win over the account's: they go
    // up (all seven at once), and the row would only give them back.
    if (pending_) {
      quiet_.cancel();
      uploadWanted_ = true;
      continue;
    }
    co_await downloadOnce();
  }
  running_ = false;
}

Task<bool> SettingsSync::uploadOnce() {
  retry_.cancel();
  const std::uint64_t account = account_;
  const std::uint64_t sent = changes_;
  community::BackendResult<void> pushed =
      co_await community::pushAppSettings(backend_, currentRow());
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
  const std::uint64_t before = changes_;
  community::BackendResult<std::optional<community::AppSettingsRow>> row =
      co_await community::fetchAppSettings(backend_);
  if (account != account_) co_return;
  if (!row.ok()) {
    log_.log("settings sync: download failed: " + row.error().message);
    setError("Your app settings couldn't be loaded from your account: " +
             sentence(community::describeError(row.error())));
    co_return;
  }
  setError(std::nullopt);
  // A local change overtook the download: it goes up and wins.
  if (changes_ != before || pending_) co_return;
  if (row->has_value()) settings_.applyRemote(remoteOf(**row));
}

// A change made while the upload was on its way is still due; its own upload follows.
void SettingsSync::uploaded(std::uint64_t sent) {
  if (changes_ == sent) {
    pending_ = false;
    prefs_.remove(SETTINGS_PENDING_KEY);
  }
  setError(std::nullopt);
}

void SettingsSync::uploadFailed(const community::BackendError& error) {
  log_.log("settings sync: upload failed: " + error.message);
  setError("Your app settings couldn't be saved to your account: " +
           sentence(community::describeError(error)) +
           " They're kept on this computer and go up at the next try.");
  retry_.start(RETRY, [this] { wantUpload(); });
}

community::AppSettingsRow SettingsSync::currentRow() const {
  return rowOf(settings_.read());
}

void SettingsSync::setError(std::optional<std::string> error) {
  if (error_ == error) return;
  error_ = std::move(error);
  if (hooks_.changed) hooks_.changed();
}

Json SettingsSync::toJson() const {
  return {{"error", error_ ? Json(*error_) : Json(nullptr)}};
}

}  // namespace trovik::app
