/*
 * Checks when a connected rig's state is uploaded, what is sent and what is remembered afterwards.
 * A sync first needs a complete state and a signed-in user, then the rig's device id, then
 * compares a summary of the state with the stored one. Counters are written before profiles, and
 * the summary and time are stored after both, so an interrupted or refused run leaves the earlier
 * record in place. SyncWorld supplies the fake backend, the preferences and a clock moved by hand,
 * which makes the five-minute spacing exact.
 */
#include "community/rig_sync.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "rig/share_code.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/run_task.h"

namespace trovik::community {
namespace {

using testing::FakeBackend;

// In milliseconds, as the clock counts; well inside the spacing between uploads.
constexpr std::int64_t SYNC_MINUTE = 60'000;

// A state with all that a sync needs. Tests spoil one part of a copy, so a refusal can be put down
// to that part.
rig::RigState readyRig() {
  rig::RigState s;
  s.connected = true;
  s.deviceType = rig::DeviceType::Switch2;
  // With 4 here the sync answers NotReady, as NotReadyCases shows.
  s.linkA3 = 5;
  s.linkSerial = "AB12CD34";
  s.linkName = "My Rig";
  s.connectionId = 3;
  // Slots count from 1. The temperatures run from 410 to 450, so mixed-up slots would change the
  // share code.
  for (int slot = 1; slot <= 5; ++slot) {
    s.profileTemps[slot] = 400 + slot * 10;
    s.profileModes[slot] = rig::HEAT_MODE_STEADY;
    s.profileHoldTimes[slot] = 30;
  }
  s.stats = rig::RigStats{480, 120, 9, 30, 193, 45, 7200};
  return s;
}

// A registry and sync over a fake backend on which the rig is the user's ("d-1").
struct SyncWorld {
  // The handlers look at owned and statsError when a call arrives, so a test can change either
  // between two runs. They capture this, so a world must stay where it was built.
  SyncWorld() {
    backend.user = AuthUser{"u-1", "x"};
    backend.onRpc["find_device"] = [this](const Json&) -> FakeBackend::R<Json> {
      return owned ? Json("d-1") : Json();
    };
    // Only the counters can be made to fail; a write to devices still succeeds.
    backend.onQuery = [this](const TableQuery& q) -> FakeBackend::R<Json> {
      if (q.table == "device_stats" && statsError) return fail(*statsError);
      return Json();
    };
  }

  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  RigRegistry registry{backend, prefs};
  // Declared last of the collaborators because it is built from the four above it.
  RigSync sync{clock, backend, prefs, registry};
  bool owned = true;
  std::optional<BackendError> statsError;

  BackendResult<SyncOutcome> run(const rig::RigState& state, SyncOptions options = {}) {
    return testing::runToCompletion(clock, sync.syncDevice(state, std::move(options)));
  }
  // Gives nullopt when the sync uploaded. An error gives nullopt too, but fails the test through
  // the expectation, so it can't pass for an upload.
  std::optional<SyncSkip> skip(const rig::RigState& state, SyncOptions options = {}) {
    BackendResult<SyncOutcome> outcome = run(state, std::move(options));
    EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.error().message);
    return outcome.ok() ? outcome->skipped : std::nullopt;
  }
  // Counts writes to devices, the second of the two writes, and thus the runs that got through.
  std::size_t uploads() const { return backend.queriesOf("devices").size(); }
  void later(std::int64_t ms) { clock.advanceTo(clock.nowMs() + ms); }
};

// The summary is compared as text with the stored one, so a new key order or spacing would make an
// unchanged rig look changed.
TEST(RigSync, SummaryIsCompactJsonInItsFixedOrder) {
  rig::RigState s = readyRig();
  EXPECT_EQ(syncSummary(s), "{\"shareCode\":\"" + buildShareCode(s) +
                                "\",\"type\":\"switch2\",\"statsReady\":true,\"cycles\":120,"
                                "\"day\":9,\"charge\":30,\"secs\":7200,\"favTemp\":480,"
                                "\"favProfile\":193,\"favHold\":45}");
  // No heating time makes the whole set of counters unusable: the 120 cycles are given as 0 and
  // the favourites as null.
  s.stats->totalTimeSeconds = 0;
  EXPECT_EQ(syncSummary(s), "{\"shareCode\":\"" + buildShareCode(s) +
                                "\",\"type\":\"switch2\",\"statsReady\":false,\"cycles\":0,"
                                "\"day\":0,\"charge\":0,\"secs\":0,\"favTemp\":null,"
                                "\"favProfile\":null,\"favHold\":null}");
}

// A slot without a temperature is left out without moving the others.
TEST(RigSync, ShareCodeLeavesSlotsWithoutATemperatureEmpty) {
  rig::RigState s = readyRig();
  s.profileTemps.erase(2);
  s.profileModes[3] = rig::HEAT_MODE_CUSTOM;
  s.profileCustomCurves[3] = {{400, 0}, {450, 30}};
  rig::ShareEntries expected;
  // Slot n belongs at index n - 1, so index 1 stays empty for the erased slot 2, and decoding
  // gives four entries.
  for (int slot : {1, 3, 4, 5})
    expected[static_cast<std::size_t>(slot - 1)] = rig::shareEntryForProfile(s, slot);
  EXPECT_EQ(buildShareCode(s), rig::encodeProfileShareCode(expected));
  auto decoded = rig::decodeProfileShareCode(buildShareCode(s));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->size(), 4u);
}

// Also fixes the order of the writes, which the test of refused counters depends on.
TEST(RigSync, UploadsCountersThenProfilesAndRemembersTheSummary) {
  SyncWorld w;
  const rig::RigState s = readyRig();
  const auto outcome = w.run(s);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->deviceId, "d-1");
  ASSERT_EQ(w.backend.queries.size(), 2u);
  const TableQuery& stats = w.backend.queries[0];
  EXPECT_EQ(stats.verb, TableQuery::Verb::Upsert);
  // Conflicts are settled on device_id, so a repeated upload replaces the device's counters
  // instead of adding a row.
  EXPECT_EQ(stats.onConflict, "device_id");
  EXPECT_EQ(stats.body, (Json{{"device_id", "d-1"},
                              {"total_cycles", 120},
                              {"most_in_day", 9},
                              {"charge_cycles", 30},
                              {"total_seconds", 7200},
                              {"fav_temp", 480},
                              {"fav_profile", 193},
                              {"fav_hold", 45}}));
  const TableQuery& devices = w.backend.queries[1];
  EXPECT_EQ(devices.verb, TableQuery::Verb::Update);
  EXPECT_EQ(devices.body["share_code"], buildShareCode(s));
  // The virtual clock starts at 1767225600000 ms, which is this moment in UTC; the stored sync
  // time below is the same number.
  EXPECT_EQ(devices.body["profiles_updated_at"], "2026-01-01T00:00:00.000Z");
  EXPECT_EQ(devices.filters, (std::vector<Filter>{{"id", "eq", "d-1"}}));
  // The key ends in the device type, so the two models keep separate records.
  EXPECT_EQ(w.prefs.values["switch2_social_last_payload_switch2"], syncSummary(s));
  EXPECT_EQ(w.prefs.values["switch2_social_last_sync_switch2"], "1767225600000");
}

TEST(RigSync, SameStateWithinFiveMinutesUploadsOnce) {
  SyncWorld w;
  EXPECT_EQ(w.skip(readyRig()), std::nullopt);
  w.later(SYNC_MINUTE);
  EXPECT_EQ(w.skip(readyRig()), SyncSkip::Unchanged);
  EXPECT_EQ(w.uploads(), 1u);
}

// On the virtual clock, uploads happen at minutes 0, 1 and 2. The changed temperature is refused
// one millisecond before minute 7 and accepted at minute 7, so the spacing runs from the last
// upload, not the first.
TEST(RigSync, GrowingCountersGoUpAtOnceOtherChangesWaitFiveMinutes) {
  SyncWorld w;
  rig::RigState s = readyRig();
  ASSERT_TRUE(w.run(s).ok());
  w.later(SYNC_MINUTE);
  s.stats->totalHeatingCycles += 1;
  EXPECT_EQ(w.skip(s), std::nullopt);
  w.later(SYNC_MINUTE);
  s.stats->totalTimeSeconds += 40;
  EXPECT_EQ(w.skip(s), std::nullopt);
  EXPECT_EQ(w.uploads(), 3u);
  // A profile temperature alone: not before five minutes after the last upload.
  s.profileTemps[2] = 500;
  w.later(SYNC_SPACING_MS - 1);
  EXPECT_EQ(w.skip(s), SyncSkip::TooSoon);
  // So is a counter that went down (the rig was reset): it waits too.
  rig::RigState lower = s;
  lower.stats->totalHeatingCycles -= 5;
  EXPECT_EQ(w.skip(lower), SyncSkip::TooSoon);
  w.later(1);
  EXPECT_EQ(w.skip(s), std::nullopt);
  EXPECT_EQ(w.uploads(), 4u);
  // Forced: uploads even an unchanged state.
  EXPECT_EQ(w.skip(s, {.force = true, .stillCurrent = {}}), std::nullopt);
  EXPECT_EQ(w.uploads(), 5u);
}

// Missing counters don't hold back the profiles, and the first usable ones needn't wait for the
// spacing.
TEST(RigSync, CountersThatArriveAfterAProfilesOnlyUploadGoUpAtOnce) {
  SyncWorld w;
  rig::RigState s = readyRig();
  s.stats.reset();
  EXPECT_EQ(w.skip(s), std::nullopt);
  EXPECT_TRUE(w.backend.queriesOf("device_stats").empty());
  w.later(SYNC_MINUTE);
  s.stats = rig::RigStats{480, 1, 0, 0, 161, 30, 0};  // cycles but no time yet: not usable
  // One cycle with no time still gives the summary of a rig without counters, so nothing seems to
  // have changed.
  EXPECT_EQ(w.skip(s), SyncSkip::Unchanged);
  s.stats->totalTimeSeconds = 60;
  EXPECT_EQ(w.skip(s), std::nullopt);
  EXPECT_EQ(w.backend.queriesOf("device_stats").size(), 1u);
}

// All the states run with force set, which shows that force skips the waiting but not the need for
// a complete state.
TEST(RigSync, NotReadyCases) {
  SyncWorld w;
  std::vector<std::pair<const char*, rig::RigState>> cases;
  rig::RigState s = readyRig();
  s.connected = false;
  cases.emplace_back("disconnected", s);
  s = readyRig();
  s.linkA3 = 4;
  cases.emplace_back("profiles still coming", s);
  s = readyRig();
  s.linkSerial.reset();
  cases.emplace_back("no serial", s);
  s = readyRig();
  s.deviceType.reset();
  cases.emplace_back("no model", s);
  s = readyRig();
  s.postConnectSyncing = true;
  cases.emplace_back("post-connect sync", s);
  s = readyRig();
  // readyRig has no curves, so slot 4 now names a mode whose data is missing; the case after it
  // has the entry but no points in it.
  s.profileModes[4] = rig::HEAT_MODE_CUSTOM;
  cases.emplace_back("Custom without its curve", s);
  s.profileCustomCurves[4] = {};
  cases.emplace_back("Custom with an empty curve", s);
  for (const auto& [what, state] : cases)
    EXPECT_EQ(w.skip(state, {.force = true, .stillCurrent = {}}), SyncSkip::NotReady) << what;
  w.backend.user.reset();
  EXPECT_EQ(w.skip(readyRig()), SyncSkip::NotReady) << "signed out";
  EXPECT_TRUE(w.backend.queries.empty());
  // No lookup either: readiness is decided before the backend is asked about the rig.
  EXPECT_TRUE(w.backend.rpcs.empty());
}

// find_device answers null and no claim is stored, so there is no device to write to.
TEST(RigSync, ARigThatIsNotTheUsersIsNotUploaded) {
  SyncWorld w;
  w.owned = false;
  EXPECT_EQ(w.skip(readyRig()), SyncSkip::NotYours);
  EXPECT_TRUE(w.backend.queries.empty());
}

// The link is checked afresh before both writes, because the rig may change while the previous
// call is under way.
TEST(RigSync, ALinkThatChangesStopsBeforeEachWrite) {
  for (int changedAfter : {0, 1}) {
    SyncWorld w;
    int checks = 0;
    // Answers true for the first changedAfter checks. With 0 the sync stops before the counters;
    // with 1 the counters are written and it stops before the profiles.
    SyncOptions options{.force = false, .stillCurrent = [&] { return checks++ < changedAfter; }};
    EXPECT_EQ(w.skip(readyRig(), options), SyncSkip::RigChanged);
    EXPECT_EQ(w.backend.queriesOf("device_stats").size(), static_cast<std::size_t>(changedAfter));
    EXPECT_EQ(w.uploads(), 0u) << "devices is never updated";
    // Without a stored summary, the half-finished run can't make a later one look unchanged.
    EXPECT_EQ(w.prefs.values.count("switch2_social_last_payload_switch2"), 0u);
  }
}

// Code 23514 is PostgreSQL's check violation. The refusal comes at the first write, so the
// profiles aren't sent and the old summary stays.
TEST(RigSync, RefusedCountersAreAnErrorAndLoseNothing) {
  SyncWorld w;
  rig::RigState s = readyRig();
  ASSERT_TRUE(w.run(s).ok());
  const std::string stored = w.prefs.values["switch2_social_last_payload_switch2"];
  s.stats->totalHeatingCycles += 2;
  w.statsError = FakeBackend::error("Those counters grow faster than a rig can heat.", "23514");
  const auto refused = w.run(s);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, "23514");
  EXPECT_EQ(w.uploads(), 1u);
  EXPECT_EQ(w.prefs.values["switch2_social_last_payload_switch2"], stored);
  // The backend is back: the next run uploads the latest counters.
  w.statsError.reset();
  s.stats->totalHeatingCycles += 1;
  EXPECT_EQ(w.skip(s), std::nullopt);
  // 120 at first, 2 more that were refused and 1 since: the retry sends the current total of 123,
  // not the differences.
  EXPECT_EQ(w.backend.queriesOf("device_stats").back().body["total_cycles"], 123);
}

// The ignored list is the one preference that must survive, so a rig the user declined stays
// declined.
TEST(RigSync, ClearSyncStateForgetsBothTypesNamesAndClaims) {
  SyncWorld w;
  int namesCleared = 0;
  w.sync.setProfileNameCacheClear([&] { ++namesCleared; });
  for (const char* key : {"switch2_social_last_payload_switch2", "switch2_social_last_sync_switch2",
                          "switch2_social_last_payload_switchgo",
                          "switch2_social_last_sync_switchgo", CLAIMED_RIGS_PREF})
    w.prefs.values[key] = "x";
  w.prefs.values[IGNORED_RIGS_PREF] = "[]";
  w.sync.clearSyncState();
  EXPECT_EQ(w.prefs.values.size(), 1u);
  EXPECT_EQ(w.prefs.values.count(IGNORED_RIGS_PREF), 1u);
  EXPECT_EQ(namesCleared, 1);
}

// The refusals must come before the repair call, which would overwrite the counters of the named
// device.
TEST(RigSync, RepairStatsRefusals) {
  SyncWorld w;
  w.backend.onRpc["match_device"] = [](const Json&) -> FakeBackend::R<Json> { return Json("d-1"); };
  const auto repair = [&](const rig::RigState& s, const std::string& id, bool current = true) {
    return testing::runToCompletion(w.clock,
                                    w.sync.repairStats(s, id, [current] { return current; }));
  };
  rig::RigState s = readyRig();
  s.connected = false;
  EXPECT_EQ(repair(s, "d-1").error().message, "Connect this rig first.");
  s = readyRig();
  s.stats.reset();
  EXPECT_EQ(repair(s, "d-1").error().message,
            "The rig hasn't finished sending its stats. Give it a few seconds and try again.");
  // The backend answers "d-1" for the connected rig, so "d-9" is a different device.
  EXPECT_EQ(repair(readyRig(), "d-9").error().message,
            "That isn't the rig you're connected to. Connect it, then press Fix stats on it.");
  EXPECT_EQ(repair(readyRig(), "d-1", false).error().message,
            "The rig disconnected. Reconnect it and try again.");
  // Checked before the successful repair, while the recorded calls can come only from the four
  // refusals.
  EXPECT_TRUE(w.backend.rpcsOf("repair_device_stats").empty());
  EXPECT_TRUE(repair(readyRig(), "d-1").ok());
  EXPECT_EQ(w.backend.rpcsOf("repair_device_stats").at(0)["p_total_cycles"], 120);
}

}  // namespace
}  // namespace trovik::community
