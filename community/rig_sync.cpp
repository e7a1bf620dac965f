/*
 * Copies the connected rig's counters and profile share code to the account and keeps a local
 * record of the last upload for each device type. syncDevice tests readiness and the local record
 * first, then asks the backend who the user is and the registry whether the rig is theirs, then
 * writes counters before profiles. The record is stored after the writes succeed, so an
 * interrupted run is tried again. repairStats takes a separate route that replaces the account's
 * counters and leaves that record alone.
 */
#include "community/rig_sync.h"

#include "community/accounts.h"
#include "community/counter.h"
#include "core/civil_time.h"
#include "rig/share_code.h"

namespace trovik::community {
namespace {

// For example, the base "switch2_social_last_sync" and the type "switchgo" give
// "switch2_social_last_sync_switchgo".
std::string keyFor(const char* base, std::string_view typeId) {
  return std::string(base) + "_" + std::string(typeId);
}

// True while a profile in custom mode has no curve points yet. syncDevice then waits, rather than
// build a share code from a half-read profile.
bool curveMissing(const rig::RigState& state) {
  for (const auto& [slot, mode] : state.profileModes) {
    if (mode != rig::HEAT_MODE_CUSTOM) continue;
    const auto curve = state.profileCustomCurves.find(slot);
    if (curve == state.profileCustomCurves.end() || curve->second.empty()) return true;
  }
  return false;
}

// A counter of a stored summary; missing or unreadable reads as 0.
std::int64_t summaryCounter(const Json& summary, const char* key) {
  return counterAt(summary, key);
}

// An unset callback counts as current, so callers that don't track the link can leave it out.
bool stillCurrent(const SyncOptions& options) {
  return !options.stillCurrent || options.stillCurrent();
}

// The device_id member is also the conflict column of the upsert in syncDevice, so a rig keeps one
// row.
Json statsRow(const std::string& deviceId, const rig::RigStats& s) {
  Json row = Json::object();
  row["device_id"] = deviceId;
  row["total_cycles"] = s.totalHeatingCycles;
  row["most_in_day"] = s.mostCyclesInADay;
  row["charge_cycles"] = s.totalChargeCycles;
  row["total_seconds"] = s.totalTimeSeconds;
  row["fav_temp"] = s.favoriteTempF;
  row["fav_profile"] = s.favoriteHeatingProfile;
  row["fav_hold"] = s.favoriteHoldTime;
  return row;
}

}  // namespace

std::string_view syncSkipName(SyncSkip skip) {
  switch (skip) {
    case SyncSkip::NotReady:
      return "not-ready";
    case SyncSkip::Unchanged:
      return "unchanged";
    case SyncSkip::TooSoon:
      return "too-soon";
    case SyncSkip::NotYours:
      return "not-yours";
    case SyncSkip::RigChanged:
      return "rig-changed";
  }
  // Reached only by a value outside the enum.
  return "not-ready";
}

std::string buildShareCode(const rig::RigState& state) {
  rig::ShareEntries entries;
  for (int slot = 1; slot <= rig::SHARE_SLOTS; ++slot) {
    if (state.profileTemps.count(slot) == 0) continue;
    // Slots count from 1 and entries from 0. A slot without a temperature is skipped, not closed
    // up, so later profiles keep their positions.
    entries[static_cast<std::size_t>(slot - 1)] = rig::shareEntryForProfile(state, slot);
  }
  return rig::encodeProfileShareCode(entries);
}

std::string syncSummary(const rig::RigState& state) {
  // Until the counters are usable, the numbers go in as 0 and the favourites as null. Partial
  // counters therefore don't make the summary differ from one report to the next.
  const bool ready = hasUsableStats(state);
  const rig::RigStats s = ready ? *state.stats : rig::RigStats{};
  const auto orNull = [ready](int v) { return ready ? Json(v) : Json(nullptr); };
  Json summary = Json::object();
  summary["shareCode"] = buildShareCode(state);
  summary["type"] = state.deviceType ? std::string(rig::deviceTypeId(*state.deviceType)) : "";
  summary["statsReady"] = ready;
  summary["cycles"] = s.totalHeatingCycles;
  summary["day"] = s.mostCyclesInADay;
  summary["charge"] = s.totalChargeCycles;
  summary["secs"] = s.totalTimeSeconds;
  summary["favTemp"] = orNull(s.favoriteTempF);
  summary["favProfile"] = orNull(s.favoriteHeatingProfile);
  summary["favHold"] = orNull(s.favoriteHoldTime);
  return summary.dump();
}

RigSync::RigSync(Clock& clock, Backend& backend, PreferenceStore& prefs, RigRegistry& registry)
    : clock_(clock), backend_(backend), prefs_(prefs), registry_(registry) {}

// Counters that grew, or arrived, go up at once; anything else waits five minutes after the
// last upload.
bool RigSync::tooSoon(const rig::RigState& state, const std::string& typeId) const {
  const std::optional<std::string> last = prefs_.get(keyFor(LAST_PAYLOAD_PREF, typeId));
  if (hasUsableStats(state)) {
    const std::string lastText = last.value_or("");
    // The last upload went without counters and they have arrived since. The search relies on
    // syncSummary writing compact JSON, with no space after the colon.
    if (lastText.find("\"statsReady\":false") != std::string::npos) return false;
    const Json lastSummary = Json::parse(lastText, nullptr, false);
    // One larger total is enough: with 120 cycles stored, 121 goes up at once. Equal or lower
    // totals fall through to the time test. An unreadable summary reads as 0, which usable
    // counters exceed.
    if (state.stats->totalHeatingCycles > summaryCounter(lastSummary, "cycles") ||
        state.stats->totalTimeSeconds > summaryCounter(lastSummary, "secs"))
      return false;
  }
  std::int64_t lastSync = 0;
  if (const auto text = prefs_.get(keyFor(LAST_SYNC_PREF, typeId))) {
    try {
      lastSync = std::stoll(*text);
    } catch (const std::exception&) {
      lastSync = 0;  // an unreadable time counts as never
    }
  }
  // With a last upload at 1,000,000 ms, 1,299,999 is still too soon and 1,300,000 is not. A time
  // of 0 lies far enough back to let the upload through.
  return clock_.nowMs() - lastSync < SYNC_SPACING_MS;
}

// The state is taken by value, so the summary, counters and profiles describe one moment even
// though the rig may change during the waits.
Task<BackendResult<SyncOutcome>> RigSync::syncDevice(rig::RigState state, SyncOptions options) {
  using Answer = BackendResult<SyncOutcome>;
  const auto skipped = [](SyncSkip why) { return Answer(SyncOutcome{std::nullopt, why}); };
  const std::optional<ReadyLink> link = readyLink(state);
  if (!link || state.postConnectSyncing || curveMissing(state))
    co_return skipped(SyncSkip::NotReady);
  const std::string summary = syncSummary(state);
  const std::string typeId(rig::deviceTypeId(link->type));
  // Forcing skips these two tests only; readiness, sign-in, ownership and the link checks still
  // apply.
  if (!options.force) {
    if (prefs_.get(keyFor(LAST_PAYLOAD_PREF, typeId)) == summary)
      co_return skipped(SyncSkip::Unchanged);
    if (tooSoon(state, typeId)) co_return skipped(SyncSkip::TooSoon);
  }
  BackendResult<std::optional<AuthUser>> user = co_await backend_.currentUser();
  if (!user.ok()) co_return fail(user.error());
  // Having no signed-in user is a skip, not an error.
  if (!user->has_value()) co_return skipped(SyncSkip::NotReady);
  BackendResult<std::optional<std::string>> owned =
      co_await registry_.ownedDevice(link->name, link->type, link->serial);
  if (!owned.ok()) co_return fail(owned.error());
  if (!owned->has_value()) co_return skipped(SyncSkip::NotYours);
  const std::string deviceId = **owned;
  // The lookups above take time, and the rig may have been disconnected or swapped meanwhile.
  if (!stillCurrent(options)) co_return skipped(SyncSkip::RigChanged);
  if (hasUsableStats(state)) {
    TableQuery counters = upsert("device_stats", statsRow(deviceId, *state.stats), "device_id");
    BackendResult<Json> stored = co_await backend_.query(std::move(counters));
    // Refused counters leave the profiles and the local record as they were, so the next
    // run tries again with whatever the rig says then.
    if (!stored.ok()) co_return fail(stored.error());
    // The counters are already stored at this point, but the local record is not, so a later run
    // sends them again along with the profiles.
    if (!stillCurrent(options)) co_return skipped(SyncSkip::RigChanged);
  }
  // Read once, so the account's profiles_updated_at and the local sync time name the same moment.
  const std::int64_t now = clock_.nowMs();
  Json profiles = Json::object();
  profiles["share_code"] = buildShareCode(state);
  profiles["profiles_updated_at"] = isoUtc(now);
  TableQuery change = update("devices", std::move(profiles)).eq("id", deviceId);
  BackendResult<Json> changed = co_await backend_.query(std::move(change));
  if (!changed.ok()) co_return fail(changed.error());
  // Stores the summary built at the start, which matches what was sent. Both values are written
  // only after the account accepted everything.
  prefs_.set(keyFor(LAST_PAYLOAD_PREF, typeId), summary);
  prefs_.set(keyFor(LAST_SYNC_PREF, typeId), std::to_string(now));
  co_return Answer(SyncOutcome{deviceId, std::nullopt});
}

void RigSync::clearSyncState() {
  // Must list each id that deviceTypeId can return; the record of a type left out would survive
  // the clearing.
  for (const char* type : {"switch2", "switchgo"}) {
    prefs_.remove(keyFor(LAST_PAYLOAD_PREF, type));
    prefs_.remove(keyFor(LAST_SYNC_PREF, type));
  }
  if (clearNames_) clearNames_();
  registry_.clearClaimedRigs();
}

Task<BackendResult<void>> RigSync::repairStats(rig::RigState state, std::string deviceId,
                                               std::function<bool()> stillCurrent) {
  if (!state.connected || !state.deviceType) co_return fail(textError("Connect this rig first."));
  const std::optional<ReadyLink> link = readyLink(state);
  // Tested apart from the connection above, so the user learns whether to connect the rig or just
  // wait.
  if (!link || !hasUsableStats(state))
    co_return fail(textError(
        "The rig hasn't finished sending its stats. Give it a few seconds and try again."));
  BackendResult<std::string> matched =
      co_await registry_.matchDevice(link->name, link->type, link->serial);
  if (!matched.ok()) co_return fail(matched.error());
  // The connected rig's id must be the one the user picked, or its counters would overwrite
  // another rig's.
  if (*matched != deviceId)
    co_return fail(textError(
        "That isn't the rig you're connected to. Connect it, then press Fix stats on it."));
  // Checked after the last wait before the write, since the link may have dropped during the
  // match.
  if (stillCurrent && !stillCurrent())
    co_return fail(textError("The rig disconnected. Reconnect it and try again."));
  BackendResult<void> repaired = co_await registry_.repairDeviceStats(deviceId, *state.stats);
  co_return repaired;
}

}  // namespace trovik::community
