/*
 * Loads, refreshes and saves the profile names of the connected rig. onRigChange() decides when a
 * load starts; load() then checks the user, shows cached names, asks whether the rig is owned and
 * fetches the account's names, and scheduleRefresh() repeats it quietly. Each wait can outlast the
 * connection, so load() compares generation_ and the connection id after it, while saves_ tells it
 * that a save began meanwhile. save() changes the shown name first and settles it when the answer
 * arrives.
 */
#include "app/social/profile_names_model.h"

#include <utility>

#include "rig/rig_types.h"

namespace trovik::app {

namespace {

const char* statusText(ProfileNamesModel::Status status) {
  switch (status) {
    case ProfileNamesModel::Status::Loading:
      return "loading";
    case ProfileNamesModel::Status::Ready:
      return "ready";
    case ProfileNamesModel::Status::Offline:
      return "offline";
  }
  return "offline";
}

const char* markText(ProfileNamesModel::Mark mark) {
  switch (mark) {
    case ProfileNamesModel::Mark::Saving:
      return "saving";
    case ProfileNamesModel::Mark::Saved:
      return "saved";
    case ProfileNamesModel::Mark::Failed:
      return "failed";
  }
  return "failed";
}

bool blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The timers take their clock from d_, which works because d_ is declared, and so initialized,
// before them.
ProfileNamesModel::ProfileNamesModel(Deps deps)
    : d_(std::move(deps)), markTimer_(d_.clock), expiry_(d_.clock) {
  // Signing in brings the names; signing out hides them.
  userChanges_ =
      d_.backend.onUserChanged([this](const std::optional<community::AuthUser>&) { reload(); });
}

void ProfileNamesModel::notify() {
  if (changed_) changed_();
}

bool ProfileNamesModel::current(std::int64_t connectionId) const {
  const rig::RigState& s = d_.state();
  return s.connected && s.connectionId == connectionId;
}

// First drops a record that no longer fits the rig or the switch, then starts a load if the rig
// has all that load() reads: a device type and a serial that is not blank.
void ProfileNamesModel::onRigChange() {
  const rig::RigState& s = d_.state();
  const bool on = d_.communityOn();
  if (record_ && (!on || !current(record_->connectionId))) {
    record_.reset();
    mark_.reset();
    markTimer_.cancel();
    expiry_.cancel();
    // A load still waiting becomes stale and can't bring the dropped record back.
    ++generation_;
    notify();
  }
  // Forgotten so that switching the community on again loads even for the same connection and
  // serial.
  if (!s.connected || !on) loadedFor_.reset();
  if (!on || !s.connected || !s.deviceType || s.linkA3 < 5 || !s.linkSerial || blank(*s.linkSerial))
    return;
  std::pair<std::int64_t, std::string> key{s.connectionId, *s.linkSerial};
  // Rig patches come often; one that changes neither connection nor serial stops here instead of
  // starting another load.
  if (loadedFor_ == key) return;
  loadedFor_ = std::move(key);
  tasks_.spawn(load(s.connectionId, false));
}

void ProfileNamesModel::reload() {
  // Without this, onRigChange() would take the unchanged connection and serial as already loaded.
  loadedFor_.reset();
  onRigChange();
}

Task<void> ProfileNamesModel::load(std::int64_t connectionId, bool quiet) {
  const int generation = ++generation_;
  const int saves = saves_;
  const rig::RigState& s = d_.state();
  const rig::DeviceType type = *s.deviceType;
  // Copied before the first wait, because the rig state can change while this coroutine is
  // suspended.
  const std::string serial = *s.linkSerial;
  const std::optional<std::string> name = s.linkName;
  const auto stale = [this, generation, connectionId] {
    return generation != generation_ || !current(connectionId);
  };
  const auto drop = [this] {
    if (!record_) return;
    record_.reset();
    expiry_.cancel();
    notify();
  };
  // A failed first load keeps what shows; a failed refresh keeps the names and tries again
  // when the next one is due.
  const auto unreachable = [this, quiet, connectionId] {
    if (!record_) return;
    if (quiet) {
      scheduleRefresh(connectionId);
      return;
    }
    record_->status = Status::Offline;
    notify();
  };

  if (!d_.backend.configured()) {
    drop();
    co_return;
  }
  community::BackendResult<std::optional<community::AuthUser>> user =
      co_await d_.backend.currentUser();
  if (stale()) co_return;
  if (!user.ok() || !user->has_value()) {
    drop();
    co_return;
  }
  const std::optional<std::string> cacheKey = community::profileNamesCacheKey(
      std::string(rig::deviceTypeId(type)), serial, name.value_or(""));
  if (!cacheKey) {
    drop();
    co_return;
  }
  // A quiet refresh skips this step so the shown names don't fall back to "loading". Without a
  // cached entry the record starts with five unset names and no device id.
  if (!quiet || !record_) {
    const std::optional<community::CachedProfileNames> cached =
        community::readCachedProfileNames(d_.prefs, *cacheKey);
    record_ = Record{.connectionId = connectionId,
                     .deviceId = cached ? cached->deviceId : std::string(),
                     .cacheKey = *cacheKey,
                     .names = cached ? cached->names : community::ProfileNames(5),
                     .status = Status::Loading};
    notify();
  }

  community::BackendResult<std::optional<std::string>> owned =
      co_await d_.registry.ownedDevice(name, type, serial);
  if (stale()) co_return;
  if (!owned.ok()) {
    unreachable();
    co_return;
  }
  // The rig is not this user's, so cached names already on screen are taken away as well.
  if (!owned->has_value()) {
    drop();
    co_return;
  }
  community::BackendResult<community::CachedProfileNames> loaded =
      co_await community::loadProfileNames(d_.backend, d_.prefs, **owned, *cacheKey,
                                           d_.clock.nowMs());
  if (stale()) co_return;
  if (!loaded.ok()) {
    unreachable();
    co_return;
  }
  // A refresh that began before a save would bring back the name the save replaced.
  if (saves != saves_ && record_ && record_->deviceId == loaded->deviceId) {
    // The fetched names are discarded, but the next refresh must still be scheduled. For example,
    // saves_ was 3 when the load began and is 4 now.
    scheduleRefresh(connectionId);
    co_return;
  }
  record_ = Record{.connectionId = connectionId,
                   .deviceId = loaded->deviceId,
                   .cacheKey = *cacheKey,
                   .names = loaded->names,
                   .status = Status::Ready};
  scheduleRefresh(connectionId);
  notify();
}

void ProfileNamesModel::scheduleRefresh(std::int64_t connectionId) {
  expiry_.start(Duration(community::PROFILE_NAMES_CACHE_MAX_AGE_MS), [this, connectionId] {
    // Checked when the timer fires, since the rig may have gone or the record been dropped since
    // it was started.
    if (current(connectionId) && record_) tasks_.spawn(load(connectionId, true));
  });
}

Task<CommandResult> ProfileNamesModel::save(int slot, std::string name) {
  if (!record_ || record_->status != Status::Ready || slot < 1 || slot > 5 ||
      !current(record_->connectionId))
    co_return fail(NOT_READY);
  // Slots count from 1 and names from 0, so slot 3 is names[2].
  const auto index = static_cast<std::size_t>(slot - 1);
  std::string clean = community::sanitizeProfileName(name);
  const std::optional<std::string> previous = record_->names[index];
  // An unset name compares as empty text, so clearing an empty slot stores nothing and shows no
  // mark.
  if (clean == previous.value_or("")) co_return Json(true);
  // Raised before the wait, so a load already under way notices the save even if it finishes
  // first.
  ++saves_;
  const std::int64_t connectionId = record_->connectionId;
  // Kept apart from record_, which may be replaced or dropped during the wait; the comparison
  // afterwards needs the values from before.
  const std::string deviceId = record_->deviceId;
  record_->names[index] = clean.empty() ? std::nullopt : std::optional<std::string>(clean);
  showMark(Mark::Saving, slot);
  community::BackendResult<std::optional<std::string>> stored = co_await community::saveProfileName(
      d_.backend, d_.prefs, deviceId, record_->cacheKey, slot, std::move(clean));
  const bool ok = stored.ok();
  // Dropped when the rig or the connection changed meanwhile.
  if (!record_ || record_->connectionId != connectionId || record_->deviceId != deviceId)
    co_return Json(ok);
  // Success shows the name the store returned, which replaces the one shown early; failure puts
  // the earlier name back.
  record_->names[index] = ok ? *stored : previous;
  showMark(ok ? Mark::Saved : Mark::Failed, slot);
  co_return Json(ok);
}

void ProfileNamesModel::showMark(Mark mark, int slot) {
  mark_ = std::pair{mark, slot};
  // The timer of an earlier mark would otherwise clear this one too soon. Saving starts no timer;
  // Saved clears after 1500 ms and Failed after 4000 ms.
  markTimer_.cancel();
  if (mark != Mark::Saving) {
    markTimer_.start(mark == Mark::Saved ? SAVED_MARK : FAILED_MARK, [this] {
      mark_.reset();
      notify();
    });
  }
  notify();
}

std::optional<community::ProfileNames> ProfileNamesModel::names() const {
  // The connection may have changed before onRigChange() has dropped the record, so it is checked
  // here too.
  if (!record_ || !current(record_->connectionId)) return std::nullopt;
  return record_->names;
}

Json ProfileNamesModel::toJson() const {
  Json j = Json::object();
  j["status"] = record_ ? Json(statusText(record_->status)) : Json(nullptr);
  j["names"] = community::toJson(record_ ? record_->names : community::ProfileNames(5));
  j["mark"] =
      mark_ ? Json{{"kind", markText(mark_->first)}, {"slot", mark_->second}} : Json(nullptr);
  return j;
}

}  // namespace trovik::app
