#include "app/social/remote_pane_model.h"

#include "app/social/remote_pane_rows.h"
#include "automation/local_api_commands.h"
#include "automation/local_bridge.h"
#include "community/describe_error.h"

namespace trovik::app {
namespace {

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(first, last - first + 1));
}

// At most `max` characters of UTF-8 text (continuation bytes do not count).
std::string cutToCharacters(const std::string& s, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (chars++ == max) return s.substr(0, i);
  }
  return s;
}

}  // namespace

RemotePaneModel::RemotePaneModel(RemotePaneDeps deps)
    : d_(deps),
      cloudTimer_(deps.clock),
      localTimer_(deps.clock),
      cloud_(deps.flags.readCloudEnabled()),
      local_(deps.flags.readLocalEnabled()) {
  flagsSubscription_ = d_.flags.onChanged([this] { onFlags(); });
  // Another account's keys (and above all its fresh plain key) are not for the next one.
  userSubscription_ = d_.remote.onUserChanged([this] {
    ++showing_;
    fresh_.reset();
    keys_ = Json::array();
    activity_ = Json::array();
    notifyChanged();
  });
}

void RemotePaneModel::open() {
  if (open_) return;
  open_ = true;
  apiBase_ = d_.remote.apiBase();
  cloud_ = d_.flags.readCloudEnabled();
  local_ = d_.flags.readLocalEnabled();
  restartCloudCount();
  restartLocalCount();
  tasks_.spawn(load());
  notifyChanged();
}

// The fresh key is shown only until the pane closes: it must not wait there, in plain text,
// for the next person to open the pane.
void RemotePaneModel::close() {
  open_ = false;
  ++showing_;
  if (fresh_) {
    fresh_.reset();
    notifyChanged();
  }
  cloudTimer_.cancel();
  localTimer_.cancel();
  ++cloudRun_;
  ++localRun_;
}

// The switches changed somewhere (here, the hub's page, another window): a counter whose
// switch changed starts over.
void RemotePaneModel::onFlags() {
  const bool cloud = d_.flags.readCloudEnabled();
  const bool local = d_.flags.readLocalEnabled();
  const bool cloudChanged = cloud != cloud_;
  const bool localChanged = local != local_;
  cloud_ = cloud;
  local_ = local;
  if (open_ && cloudChanged) restartCloudCount();
  if (open_ && localChanged) restartLocalCount();
  notifyChanged();
}

void RemotePaneModel::restartCloudCount() {
  cloudTimer_.cancel();
  tasks_.spawn(countCloud(++cloudRun_));
}

void RemotePaneModel::restartLocalCount() {
  localTimer_.cancel();
  tasks_.spawn(countLocal(++localRun_));
}

// Counts now and again after the interval; failures keep the last count.
Task<void> RemotePaneModel::countCloud(int run) {
  community::BackendResult<std::int64_t> calls = co_await d_.remote.remoteUsageToday();
  if (run != cloudRun_) co_return;
  if (calls.ok() && cloudCalls_ != *calls) {
    cloudCalls_ = *calls;
    notifyChanged();
  }
  cloudTimer_.start(CLOUD_COUNT_EVERY, [this, run] { tasks_.spawn(countCloud(run)); });
}

Task<void> RemotePaneModel::countLocal(int run) {
  Json none = Json::object();
  CommandResult count = co_await d_.host.invoke(local_api::CMD_CALL_COUNT, std::move(none));
  if (run != localRun_) co_return;
  if (count.ok() && count->is_number_unsigned() && count->get<std::uint64_t>() != localCalls_) {
    localCalls_ = count->get<std::uint64_t>();
    notifyChanged();
  }
  co_await checkLocalPort(run);
  if (run != localRun_) co_return;
  localTimer_.start(LOCAL_COUNT_EVERY, [this, run] { tasks_.spawn(countLocal(run)); });
}

// Whether another program holds the local API's port, asked with each count; a failed or
// unreadable answer keeps what was shown.
Task<void> RemotePaneModel::checkLocalPort(int run) {
  Json none = Json::object();
  CommandResult status = co_await d_.host.invoke(local_api::CMD_SERVER_STATUS, std::move(none));
  if (run != localRun_ || !status.ok() || !status->is_object()) co_return;
  const auto taken = status->find("portInUse");
  if (taken == status->end() || !taken->is_boolean() || taken->get<bool>() == localPortTaken_)
    co_return;
  localPortTaken_ = taken->get<bool>();
  notifyChanged();
}

// Keys and commands; a failure shows in the error line and the lists keep what they had.
Task<void> RemotePaneModel::load() {
  apiBase_ = d_.remote.apiBase();
  community::BackendResult<Json> keys = rowList(co_await d_.remote.listKeys());
  community::BackendResult<Json> activity = rowList(co_await d_.remote.listActivity(50));
  if (keys.ok()) keys_ = std::move(*keys);
  if (activity.ok()) activity_ = std::move(*activity);
  if (!keys.ok())
    error_ = community::describeError(keys.error());
  else if (!activity.ok())
    error_ = community::describeError(activity.error());
  loading_ = false;
  notifyChanged();
}

Task<void> RemotePaneModel::refresh() {
  error_.reset();
  co_await load();
}

bool RemotePaneModel::acknowledged() const {
  return d_.prefs.get(REMOTE_ACK_KEY) == std::optional<std::string>("1");
}

// Taking the acknowledgement back switches off whatever it allowed.
void RemotePaneModel::setAck(bool on) {
  d_.prefs.set(REMOTE_ACK_KEY, on ? "1" : "0");
  if (!on) {
    if (d_.flags.readCloudEnabled()) d_.flags.writeCloudEnabled(false);
    if (d_.flags.readLocalEnabled()) d_.flags.writeLocalEnabled(false);
  }
  notifyChanged();
}

void RemotePaneModel::setCloud(bool on) {
  if (on && !acknowledged()) return;
  d_.flags.writeCloudEnabled(on);
}

void RemotePaneModel::setLocal(bool on) {
  if (on && !acknowledged()) return;
  d_.flags.writeLocalEnabled(on);
}

bool RemotePaneModel::begin() {
  if (busy_) return false;
  busy_ = true;
  error_.reset();
  notifyChanged();
  return true;
}

void RemotePaneModel::end(std::optional<std::string> error) {
  busy_ = false;
  error_ = std::move(error);
  notifyChanged();
}

Task<bool> RemotePaneModel::createKey(std::string name, std::string scope) {
  const std::string keyName = cutToCharacters(trimmed(name), REMOTE_KEY_NAME_MAX);
  if (!acknowledged() || keyName.empty() || keys_.size() >= REMOTE_KEY_LIMIT ||
      automation::findRemoteKeyScope(scope) == nullptr || !begin())
    co_return false;
  const int showing = showing_;
  community::BackendResult<automation::CreatedKey> made =
      co_await d_.remote.createKey(keyName, scope);
  // Made for a pane that closed since, or for the user before: its plain key is not shown.
  if (showing != showing_) {
    end(std::nullopt);
    co_return false;
  }
  if (!made.ok()) {
    end(community::describeError(made.error()));
    co_return false;
  }
  fresh_.emplace(keyName, std::move(made->key));
  co_await load();
  end(error_);
  co_return true;
}

Task<void> RemotePaneModel::revokeKey(std::string id) {
  if (!begin()) co_return;
  community::BackendResult<void> revoked = co_await d_.remote.revokeKey(std::move(id));
  if (!revoked.ok()) {
    end(community::describeError(revoked.error()));
    co_return;
  }
  co_await load();
  end(error_);
}

void RemotePaneModel::forgetFreshKey() {
  fresh_.reset();
  notifyChanged();
}

void RemotePaneModel::notifyChanged() {
  if (changed_) changed_();
}

Json RemotePaneModel::toJson() const {
  const std::int64_t now = d_.clock.nowMs();
  Json keys = Json::array();
  for (const Json& key : keys_) keys.push_back(keyRow(key, now));
  Json activity = Json::array();
  for (const Json& command : activity_) activity.push_back(activityRow(command, now));
  Json j = Json::object();
  j["ack"] = acknowledged();
  j["cloud"] = cloud_;
  j["local"] = local_;
  j["cloudCalls"] = cloudCalls_ ? Json(*cloudCalls_) : Json();
  j["localCalls"] = localCalls_;
  j["limit"] = automation::DAILY_CALL_LIMIT;
  j["keys"] = std::move(keys);
  j["activity"] = std::move(activity);
  j["loading"] = loading_;
  j["busy"] = busy_;
  j["error"] = error_ ? Json(*error_) : Json();
  j["fresh"] = fresh_ ? Json({{"name", fresh_->first}, {"key", fresh_->second}}) : Json();
  j["apiBase"] = apiBase_ ? Json(*apiBase_) : Json();
  j["localAddress"] = LOCAL_STATE_ADDRESS;
  j["localProblem"] = localPortTaken_ ? Json(LOCAL_PORT_TAKEN) : Json();
  // The same token the local bridge hands the server; made here when not made yet.
  j["localToken"] = local_ ? Json(automation::getLocalToken(d_.prefs, d_.random)) : Json();
  return j;
}

}  // namespace trovik::app
