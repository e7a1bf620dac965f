/*
 * Keeps the list of the user's rigs and the state of the manual sync, and renders both as JSON.
 * syncNow, rename, remove and fixStats first ask the shared activity for its busy mark and give up
 * if begin() refuses; they then await the registry or the sync and hand the mark back with end().
 * load() does not take the mark and shows its own loading flag. Two timers run beside this, one to
 * take a notice down and one to count the cooldown.
 */
#include "app/social/rigs_pane_model.h"

#include "community/describe_error.h"
#include "community/format_duration.h"
#include "community/relative_age.h"

namespace trovik::app {
namespace {

constexpr const char* NOT_YOURS = "This rig isn't on your profile yet.";
constexpr const char* STILL_SENDING =
    "The rig is still sending its data. Give it a few seconds and try again.";
constexpr const char* SENT = "Sent up. The board will show it next time you open it.";
constexpr const char* REMOVED = "Removed. Reconnect the rig to start it over.";
constexpr const char* FIXED = "Stats fixed from your rig.";

// A type that cannot be parsed is shown under the model name of Switch2.
std::string typeLabel(const std::string& type) {
  const auto parsed = rig::parseDeviceType(type);
  return std::string(rig::modelName(parsed.value_or(rig::DeviceType::Switch2)));
}

}  // namespace

RigsPaneModel::RigsPaneModel(Deps deps)
    : d_(std::move(deps)), noticeTimer_(d_.clock), cooldownTimer_(d_.clock) {
  // rename() and remove() do not call notifyChanged() themselves: their changes reach the page
  // through this subscription. It also redraws this tab when another user of the shared activity
  // changes it.
  activityChanges_ = d_.activity.onChanged([this] { notifyChanged(); });
}

void RigsPaneModel::notifyChanged() {
  if (changed_) changed_();
}

// Sets the text without telling the page, so the caller must notify or call end() afterwards. The
// timer takes the notice down after 2.5 s.
void RigsPaneModel::showNotice(std::string text) {
  notice_ = std::move(text);
  noticeTimer_.start(RIGS_NOTICE_FOR, [this] {
    notice_.reset();
    notifyChanged();
  });
}

// The timer is started anew for each second. From 10, the first tick shows 9; the tenth reaches 0
// and notifies, and the call after it returns at the top, which ends the chain.
void RigsPaneModel::tickCooldown() {
  if (cooldown_ <= 0) return;
  cooldownTimer_.start(Duration(1000), [this] {
    --cooldown_;
    notifyChanged();
    tickCooldown();
  });
}

void RigsPaneModel::onRigChange() {
  const rig::RigState& s = d_.state();
  const std::string type = s.deviceType ? std::string(rig::deviceTypeId(*s.deviceType)) : "";
  // Rig patches that change neither the connection nor the type do not affect what toJson() draws,
  // so they cause no event.
  if (s.connected == connected_ && type == connectedType_) return;
  connected_ = s.connected;
  connectedType_ = type;
  notifyChanged();
}

// On failure the previous list stays and the error line says why. The caller has to notify.
Task<void> RigsPaneModel::reload() {
  community::BackendResult<std::vector<community::DeviceEntry>> list =
      co_await d_.registry.listDevices();
  if (list.ok())
    devices_ = std::move(*list);
  else
    d_.activity.showError(community::describeError(list.error()));
}

Task<void> RigsPaneModel::load() {
  loading_ = true;
  notifyChanged();
  co_await reload();
  loading_ = false;
  notifyChanged();
}

Task<bool> RigsPaneModel::syncNow() {
  const rig::RigState& s = d_.state();
  // begin() is tested last because it takes the shared mark: had an earlier test failed after it,
  // the mark would stay set with nobody to call end().
  if (!s.connected || syncing_ || cooldown_ > 0 || !d_.activity.begin()) co_return false;
  syncing_ = true;
  notifyChanged();
  // Copied now because s refers to the live state, which may belong to another connection by the
  // time the sync asks.
  const std::int64_t connectionId = s.connectionId;
  community::SyncOptions options{.force = true, .stillCurrent = [this, connectionId] {
                                   return d_.state().connectionId == connectionId;
                                 }};
  community::BackendResult<community::SyncOutcome> outcome =
      co_await d_.sync.syncDevice(d_.state(), std::move(options));
  syncing_ = false;
  bool sent = false;
  std::optional<std::string> error;
  if (!outcome.ok()) {
    error = community::describeError(outcome.error());
  } else if (outcome->synced()) {
    sent = true;
    showNotice(SENT);
    // The cooldown follows a successful sync alone; after an error or a skip the user can try
    // again at once.
    cooldown_ = SYNC_COOLDOWN_SECONDS;
    tickCooldown();
  } else if (outcome->skipped == community::SyncSkip::NotYours) {
    if (d_.askClaim) d_.askClaim();
    error = NOT_YOURS;
  } else {
    // Skip reasons other than NotYours share this message.
    error = STILL_SENDING;
  }
  d_.activity.end(std::move(error));
  // The mark is already back by now, so fetching the list does not keep other actions waiting.
  if (sent) co_await reload();
  notifyChanged();
  co_return sent;
}

Task<void> RigsPaneModel::rename(std::string deviceId, std::string name) {
  if (!d_.activity.begin()) co_return;
  community::BackendResult<void> done = co_await d_.registry.renameSlot(deviceId, name);
  if (!done.ok()) d_.activity.showError(community::describeError(done.error()));
  // Reloads after a failure too, so the list shows what the registry has and not what the user
  // typed.
  co_await reload();
  d_.activity.end();
}

Task<void> RigsPaneModel::remove(std::string deviceId) {
  if (!d_.activity.begin()) co_return;
  community::BackendResult<void> done = co_await d_.registry.removeSlot(deviceId);
  if (done.ok()) {
    // Done after a successful removal only; a failed one leaves the sync state as it was.
    d_.sync.clearSyncState();
    showNotice(REMOVED);
  } else {
    d_.activity.showError(community::describeError(done.error()));
  }
  co_await reload();
  d_.activity.end();
}

Task<void> RigsPaneModel::fixStats(std::string deviceId) {
  if (fixing_ || !d_.activity.begin()) co_return;
  // Holds the id and not just a flag, so toJson() can mark this one row as being fixed while it
  // disables the button on the others.
  fixing_ = deviceId;
  notifyChanged();
  const std::int64_t connectionId = d_.state().connectionId;
  const auto current = [this, connectionId] {
    const rig::RigState& s = d_.state();
    return s.connected && s.connectionId == connectionId;
  };
  community::BackendResult<void> done = co_await d_.sync.repairStats(d_.state(), deviceId, current);
  if (done.ok()) {
    d_.sync.clearSyncState();
    co_await reload();
    showNotice(FIXED);
  } else {
    d_.activity.showError(community::describeError(done.error()));
  }
  // Cleared before end(), because no notifyChanged() follows: the redraw that end() sets off must
  // already see the fix as finished.
  fixing_.reset();
  d_.activity.end();
}

Json RigsPaneModel::toJson() const {
  Json devices = Json::array();
  const std::int64_t now = d_.clock.nowMs();
  for (const auto& e : devices_) {
    const std::optional<std::string> age =
        community::relativeAge(e.profilesUpdatedAt ? Json(*e.profilesUpdatedAt) : Json(), now);
    const std::string detail = std::to_string(e.totalCycles) + " cycles · " +
                               community::formatDuration(e.totalSeconds) +
                               (age ? " · synced " + *age : " · never synced");
    // The row is matched by device type, and the button is off while an action or another fix
    // runs.
    const bool canFix =
        connected_ && connectedType_ == e.deviceType && !d_.activity.busy() && !fixing_;
    devices.push_back({{"id", e.id},
                       {"deviceType", e.deviceType},
                       {"typeLabel", typeLabel(e.deviceType)},
                       {"nickname", e.nickname ? Json(*e.nickname) : Json(nullptr)},
                       {"detail", detail},
                       {"canFix", canFix},
                       {"fixing", fixing_ == e.id}});
  }
  // The first case that holds wins: a running sync, then the cooldown, then the connection. With 7
  // seconds left it says "Wait 7s" even if the rig has been unplugged. The label ignores the
  // shared busy mark, so syncEnabled below can be false under the normal label.
  std::string syncLabel = "Connect a rig first";
  if (syncing_)
    syncLabel = "Updating…";
  else if (cooldown_ > 0)
    syncLabel = "Wait " + std::to_string(cooldown_) + "s";
  else if (connected_)
    syncLabel = "Update my stats and profiles";
  return {{"loading", loading_},
          {"busy", d_.activity.busy()},
          {"error", d_.activity.error() ? Json(*d_.activity.error()) : Json(nullptr)},
          {"notice", notice_ ? Json(*notice_) : Json(nullptr)},
          {"devices", devices},
          {"syncLabel", syncLabel},
          {"syncEnabled", connected_ && !syncing_ && !d_.activity.busy() && cooldown_ == 0}};
}

}  // namespace trovik::app
