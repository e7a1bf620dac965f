/*
 * Checks when a connected rig's counters and profiles are sent to the community backend, when the
 * user is asked to claim a rig, and how the pane's list of rigs behaves. A test changes the rig's
 * state and hands on a patch, which may start a sync run or an ownership check; the outcome is
 * read as counts of backend calls or as JSON. The code under test reads the state through a
 * callback, so the state must be in place before its patch is announced. Where a test changes the
 * state without a patch, the timer is left to notice it.
 */
#include "app/social/rig_community.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using testing::FakeBackend;

constexpr std::int64_t RIGS_MINUTE = 60'000;

// A rig complete enough to sync: linkA3 is 5 and the five profile slots are filled. Another
// connectionId lets a test pose as a new connection of the same rig.
rig::RigState connectedRig(std::int64_t connectionId = 1) {
  rig::RigState s;
  s.connected = true;
  s.deviceType = rig::DeviceType::SwitchGo;
  s.linkA3 = 5;
  s.linkSerial = "AB12CD34";
  s.linkName = "Travel";
  s.connectionId = connectionId;
  for (int slot = 1; slot <= 5; ++slot) s.profileTemps[slot] = 420;
  s.stats = rig::RigStats{480, 120, 9, 30, 193, 45, 7200};
  s.battery = 80;
  s.temperature = 72;
  s.profile = 1;
  s.profileModes = {{1, 161}};
  return s;
}

// The rigs' community side over a fake backend; the rig's state is set by the test and each
// change handed on as a patch of the named fields.
struct RigsWorld {
  RigsWorld() {
    backend.user = community::AuthUser{"u-1", "x"};
    // Answers null until the rig is owned. A successful match_device sets owned, so lookups after
    // a claim find the device.
    backend.onRpc["find_device"] = [this](const Json&) -> FakeBackend::R<Json> {
      return owned ? Json("d-1") : Json();
    };
    backend.onRpc["match_device"] = [this](const Json&) -> FakeBackend::R<Json> {
      if (matchError) return fail(*matchError);
      owned = true;
      return Json("d-1");
    };
  }

  void set(rig::RigState s, rig::RigStatePatch patch) {
    state = std::move(s);
    rigs.onPatch(patch);
  }
  void connect(std::int64_t connectionId = 1) {
    rig::RigStatePatch p;
    p.connected = true;
    p.connectionId = connectionId;
    set(connectedRig(connectionId), p);
  }
  // The status report a connected rig sends every 500 ms, as the service announces it: the
  // link, battery and session fields again, changed or not.
  void report() {
    // Names neither stats nor connectionId, so a report does not announce grown counters and does
    // not look like a new connection. The rising a9ReceivedCount keeps two reports from being
    // identical.
    rig::RigStatePatch p;
    p.connected = true;
    p.battery = state.battery;
    p.charging = state.charging;
    p.temperature = state.temperature;
    p.heating = state.heating;
    p.countdown = state.countdown;
    p.haptic = state.haptic;
    p.brightness = state.brightness;
    p.profile = state.profile;
    p.heatMode = state.heatMode;
    p.profileModes = state.profileModes;
    p.a9ReceivedCount = state.a9ReceivedCount + 1;
    rig::applyPatch(state, p);
    rigs.onPatch(p);
  }
  void reportFor(std::int64_t ms) {
    // The clock moves before the report, so a timer due at the same instant runs first. 60000 ms
    // gives 120 reports; a length that is no multiple of 500 is rounded up.
    for (std::int64_t t = 0; t < ms; t += 500) {
      later(500);
      report();
    }
  }
  std::size_t finds() const { return backend.rpcsOf("find_device").size(); }
  // Counts requests as they are sent, so an upload that is held or refused counts too.
  std::size_t statsUploads() const { return backend.queriesOf("device_stats").size(); }
  // Counts any query on the devices table, including the pane reading its list, so it stands for
  // uploads only where a test leaves that list alone.
  std::size_t profileUploads() const { return backend.queriesOf("devices").size(); }
  void later(std::int64_t ms) { clock.advanceTo(clock.nowMs() + ms); }

  VirtualClock clock;
  FakeBackend backend;
  testing::MemoryPreferenceStore prefs;
  testing::RecordingLogger log;
  rig::RigState state;
  bool communityOn = true;
  bool supportOpen = false;
  bool owned = true;
  std::optional<community::BackendError> matchError;
  PaneActivity activity;
  // The callbacks read the fixture's fields when asked, so a test can flip communityOn or
  // supportOpen after construction.
  RigCommunity rigs{{.clock = clock,
                     .log = log,
                     .prefs = prefs,
                     .backend = backend,
                     .state = [this]() -> const rig::RigState& { return state; },
                     .communityOn = [this] { return communityOn; },
                     .supportOpen = [this] { return supportOpen; },
                     .activity = activity,
                     .noteSync = [this](const std::string& line) { noted.push_back(line); }}};
  std::vector<std::string> noted;
};

TEST(SyncSchedule, AtOnceThenEveryFiveMinutes) {
  RigsWorld w;
  w.connect();
  EXPECT_EQ(w.profileUploads(), 1u);
  // The next runs find nothing new until the counters grow.
  w.later(SyncSchedule::EVERY.count() - 1);
  // The counters grow 1 ms before the timer is due: still one upload now, and the second when that
  // last millisecond has passed.
  rig::RigState grown = w.state;
  grown.stats->totalHeatingCycles += 1;
  w.state = grown;  // no patch: only the timer notices
  EXPECT_EQ(w.statsUploads(), 1u);
  w.later(1);
  EXPECT_EQ(w.statsUploads(), 2u);
  // A second full period shows that the timer goes on after its first run.
  w.state.stats->totalHeatingCycles += 1;
  w.later(SyncSchedule::EVERY.count());
  EXPECT_EQ(w.statsUploads(), 3u);
}

// Regression: every status report carries `connected`, and each one used to start the sync
// over, superseding the run before it and pushing the five-minute timer back for good.
TEST(SyncSchedule, StatusReportsEvery500msStartNothingNewWhateverTheBackendsPace) {
  // At 700 ms per call at least one report arrives while a call is under way, and at 300 ms some
  // calls end between reports. If a report started the run over, a slow run would never get as far
  // as the profiles.
  for (const int perCall : {0, 300, 700}) {
    SCOPED_TRACE(perCall);
    RigsWorld w;
    w.backend.pace = FakeBackend::Pace{&w.clock, Duration(perCall)};
    w.connect();
    w.reportFor(RIGS_MINUTE);
    EXPECT_EQ(w.statsUploads(), 1u);
    EXPECT_EQ(w.profileUploads(), 1u) << "the one run reaches the profiles";
    // The schedule still runs on its own every five minutes.
    w.state.stats->totalHeatingCycles += 1;
    // Ends 5 s past the five-minute mark: 60000 + 245000 = 305000 ms. The extra time leaves room
    // for slow calls, seven of them at 700 ms.
    w.reportFor(SyncSchedule::EVERY.count() - RIGS_MINUTE + 5'000);
    EXPECT_EQ(w.statsUploads(), 2u);
  }
}

TEST(SyncSchedule, AnUnclaimedRigOrRefusedCountersCostNothingBetweenRuns) {
  RigsWorld w;
  w.owned = false;
  w.connect();
  ASSERT_TRUE(w.rigs.claim().visible());
  // Passing true also marks the rig as ignored, while false just closes the question.
  w.rigs.claim().no(true);
  const std::size_t findsAtConnect = w.finds();
  w.reportFor(RIGS_MINUTE);
  EXPECT_EQ(w.finds(), findsAtConnect) << "nothing between the five-minute runs";

  RigsWorld refused;
  // A refused upload must wait for the next scheduled run: 120 reports later there is still one
  // request and one log line.
  refused.backend.onQuery = [](const community::TableQuery& q) -> FakeBackend::R<Json> {
    if (q.table == "device_stats") return fail(FakeBackend::error("permission denied"));
    return Json();
  };
  refused.connect();
  refused.reportFor(RIGS_MINUTE);
  EXPECT_EQ(refused.statsUploads(), 1u);
  EXPECT_EQ(refused.log.lines.size(), 1u);
}

// Each upload reaches the diagnostics' history and the log in one line; a run that finds
// nothing new (every status report can start one) says nothing.
TEST(SyncSchedule, TellsUploadsAndKeepsQuietAboutRunsWithNothingNew) {
  RigsWorld w;
  w.connect();
  // Three runs take place: at connection, after 5 minutes and after 10. The middle one finds the
  // same counters, so two lines are expected.
  w.later(SyncSchedule::EVERY.count());
  w.state.stats->totalHeatingCycles += 1;
  w.later(SyncSchedule::EVERY.count());
  ASSERT_EQ(w.statsUploads(), 2u);
  const std::vector<std::string> expected{"community sync: uploaded", "community sync: uploaded"};
  EXPECT_EQ(w.noted, expected);
  EXPECT_EQ(w.log.lines, expected);
}

TEST(SyncSchedule, WatchedChangesRunAgainAtOnceOthersDoNot) {
  RigsWorld w;
  w.connect();
  ASSERT_EQ(w.statsUploads(), 1u);
  // For the counters to go up at once, the patch has to name them and their value has to differ.
  // The clock stands still throughout this test, so the timer cannot be the cause of an upload.
  rig::RigState s = w.state;
  s.temperature = 400;
  rig::RigStatePatch temperatureOnly;
  temperatureOnly.temperature = 400;
  w.set(s, temperatureOnly);
  EXPECT_EQ(w.statsUploads(), 1u);
  // The same counters again are no change either.
  rig::RigStatePatch sameStats;
  sameStats.stats = s.stats;
  w.set(s, sameStats);
  EXPECT_EQ(w.statsUploads(), 1u);
  s.stats->totalHeatingCycles += 1;
  rig::RigStatePatch stats;
  stats.stats = s.stats;
  w.set(s, stats);
  EXPECT_EQ(w.statsUploads(), 2u);
  // A curve read changes nothing uploaded: the run finds the summary unchanged.
  rig::RigStatePatch curves;
  // An empty map still sets the field, so the patch names the curves although it holds none.
  curves.profileCustomCurves = std::map<int, rig::Curve>{};
  w.set(s, curves);
  EXPECT_EQ(w.statsUploads(), 2u);
}

TEST(SyncSchedule, NothingWhileCommunityIsOffOrTheRigIsGone) {
  RigsWorld w;
  w.communityOn = false;
  // communityOn is what the callback answers, and this call is what tells of the change, so the
  // test sets the two together.
  w.rigs.communityRefresh(false, 0);
  w.connect();
  // Long enough for two five-minute runs, neither of which may send even a lookup.
  w.later(10 * RIGS_MINUTE);
  EXPECT_TRUE(w.backend.queries.empty());
  // The shell's switch turned on starts the sync at once, without waiting for a rig report.
  w.communityOn = true;
  w.rigs.communityRefresh(true, 0);
  EXPECT_EQ(w.profileUploads(), 1u);
  rig::RigState gone;
  rig::RigStatePatch p;
  p.connected = false;
  w.set(gone, p);
  // Six periods without a rig must add no upload to the one already made.
  w.later(30 * RIGS_MINUTE);
  EXPECT_EQ(w.profileUploads(), 1u);
}

TEST(SyncSchedule, ARunSupersededMidUploadStopsBeforeTheDevicesUpdate) {
  RigsWorld w;
  // The first run sends its counters and then waits for the answer, which puts it between the two
  // uploads.
  w.backend.held.insert("device_stats");
  w.connect(1);
  ASSERT_EQ(w.statsUploads(), 1u);
  // Another connection comes up while the counters are on their way.
  w.backend.held.clear();
  // Clearing the held names lets the new connection's run through, while the old request still
  // waits for its release. The second run has updated the devices by then, so the count of 1 would
  // become 2 if the first run went on.
  w.connect(2);
  ASSERT_TRUE(w.backend.releaseOne());
  // The first run stopped before its devices update; the second one uploaded.
  EXPECT_EQ(w.statsUploads(), 2u);
  EXPECT_EQ(w.profileUploads(), 1u);
}

TEST(RigClaim, AsksOncePerConnectionForARigThatIsNotTheUsers) {
  RigsWorld w;
  w.owned = false;
  rig::RigState s = connectedRig();
  s.linkA3 = 4;
  rig::RigStatePatch p;
  p.connected = true;
  w.set(s, p);
  EXPECT_FALSE(w.rigs.claim().visible()) << "not before the five profiles are in";
  // The patch is the same as before: it is the state that tells whether the profiles are complete.
  s.linkA3 = 5;
  w.set(s, p);
  ASSERT_TRUE(w.rigs.claim().visible());
  // The extra brackets keep the macro from splitting the JSON at its commas.
  EXPECT_EQ(w.rigs.claim().toJson(), (Json{{"open", true}, {"name", "Travel"}, {"busy", false}}));
  // The support prompt goes first.
  w.supportOpen = true;
  EXPECT_FALSE(w.rigs.claim().visible());
  w.supportOpen = false;
  // "No": closed, and the next patches of this connection do not ask again.
  w.rigs.claim().no(false);
  w.set(s, p);
  EXPECT_FALSE(w.rigs.claim().visible());
  // Nor does the next connection in this run.
  w.connect(2);
  // The rig was not marked as ignored, yet a new connection id alone does not bring the question
  // back.
  EXPECT_FALSE(w.rigs.claim().visible());
}

TEST(RigClaim, YesRegistersClosesAndUploadsAtOnce) {
  RigsWorld w;
  w.owned = false;
  w.connect();
  ASSERT_TRUE(w.rigs.claim().visible());
  EXPECT_EQ(w.profileUploads(), 0u) << "not-yours uploads nothing";
  // Held so that the middle of the claim can be seen: busy is set while the request is out, and
  // the question closes once the answer is in.
  w.backend.held.insert("match_device");
  auto yes = w.rigs.claim().yes();
  yes.start();
  EXPECT_EQ(w.rigs.claim().toJson()["busy"], true);
  ASSERT_TRUE(w.backend.releaseOne());
  ASSERT_TRUE(yes.done());
  EXPECT_FALSE(w.rigs.claim().visible());
  EXPECT_EQ(community::readFingerprintList(w.prefs, community::CLAIMED_RIGS_PREF).size(), 1u);
  // The lookup now finds the device, so a run can upload. The clock has not moved since the claim,
  // so this upload does not come from the timer.
  EXPECT_GE(w.profileUploads(), 1u);
}

TEST(RigClaim, AFailedYesKeepsTheQuestionOpen) {
  RigsWorld w;
  w.owned = false;
  w.matchError = FakeBackend::error("down");
  w.connect();
  // The failed request still ends the task normally. Busy has to be cleared with it, or the open
  // question would go on looking as if a request were running.
  testing::runToCompletion(w.clock, w.rigs.claim().yes());
  EXPECT_TRUE(w.rigs.claim().visible());
  EXPECT_EQ(w.rigs.claim().toJson()["busy"], false);
}

TEST(RigClaim, ClosesWhenTheRigDisconnectsAndRetriesAfterAFailedCheck) {
  RigsWorld w;
  w.owned = false;
  // Here the user lookup fails, so ownership is unknown. That is not the same as a rig found to be
  // someone else's, and no question may be asked on it.
  w.backend.userError = FakeBackend::error("offline");
  w.connect();
  EXPECT_FALSE(w.rigs.claim().visible());
  w.backend.userError.reset();
  w.report();
  EXPECT_FALSE(w.rigs.claim().visible()) << "not at the next report";
  // No report comes during this wait, so the retry has to run from its own timer.
  w.later(RigClaim::RETRY_FIRST.count());
  ASSERT_TRUE(w.rigs.claim().visible()) << "after the backoff";
  rig::RigStatePatch gone;
  gone.connected = false;
  w.set(rig::RigState{}, gone);
  EXPECT_FALSE(w.rigs.claim().visible());
}

// Regression: a failed check was repeated on every status report.
TEST(RigClaim, AFailedCheckWaitsForItsBackoffOrTheAccountNotTheNextReport) {
  RigsWorld w;
  w.owned = false;
  std::optional<community::BackendError> findError = FakeBackend::error("timeout");
  // The handler holds findError by reference, so clearing it later makes the same handler answer
  // null, meaning a rig that is not the user's.
  w.backend.onRpc["find_device"] = [&findError](const Json&) -> FakeBackend::R<Json> {
    if (findError) return fail(*findError);
    return Json();
  };
  w.connect();
  w.report();
  const std::size_t first = w.finds();
  // Stops one 500 ms step short of the first retry, so a lookup here could come only from a
  // report. The step after it brings the retry with no report at all.
  w.reportFor(RigClaim::RETRY_FIRST.count() - 500);
  EXPECT_EQ(w.finds(), first) << "no check for a report";
  w.later(500);
  EXPECT_EQ(w.finds(), first + 1) << "one after the first backoff";
  // Counted from the failed retry, this ends 500 ms before twice the first wait.
  w.reportFor(2 * RigClaim::RETRY_FIRST.count() - 500);
  EXPECT_EQ(w.finds(), first + 1) << "the next waits twice as long";
  // The account changed (the Social view was left): the check runs again at once.
  findError.reset();
  // Between the two calls only the second argument differs, 0 and then 1. The clock does not move,
  // so the check cannot come from the backoff.
  w.rigs.communityRefresh(true, 0);
  w.rigs.communityRefresh(true, 1);
  EXPECT_TRUE(w.rigs.claim().visible());
}

TEST(RigsPane, ManualSyncOutcomesAndCooldown) {
  RigsWorld w;
  w.communityOn = false;  // only the manual sync runs
  w.connect();
  EXPECT_EQ(w.rigs.pane().toJson()["syncLabel"], "Update my stats and profiles");
  EXPECT_TRUE(testing::runToCompletion(w.clock, w.rigs.pane().syncNow()));
  Json state = w.rigs.pane().toJson();
  EXPECT_EQ(state["notice"], "Sent up. The board will show it next time you open it.");
  EXPECT_EQ(state["syncLabel"], "Wait 10s");
  EXPECT_EQ(state["syncEnabled"], false);
  // 1 ms of the 10 s is left and is rounded up to a whole second, so the label reads 1s and not
  // 0s.
  w.later(9'999);
  EXPECT_EQ(w.rigs.pane().toJson()["syncLabel"], "Wait 1s");
  w.later(1);
  EXPECT_EQ(w.rigs.pane().toJson()["syncLabel"], "Update my stats and profiles");
  EXPECT_EQ(w.rigs.pane().toJson()["notice"], Json(nullptr));

  w.owned = false;
  // A failed try starts no waiting time: the next one comes at the same instant and still gets far
  // enough to open the question again.
  EXPECT_FALSE(testing::runToCompletion(w.clock, w.rigs.pane().syncNow()));
  EXPECT_EQ(w.rigs.pane().toJson()["error"], "This rig isn't on your profile yet.");
  EXPECT_TRUE(w.rigs.claim().visible());
  w.rigs.claim().no(true);
  EXPECT_FALSE(testing::runToCompletion(w.clock, w.rigs.pane().syncNow()));
  EXPECT_TRUE(w.rigs.claim().visible()) << "asked even for an ignored rig";

  w.owned = true;
  w.state.postConnectSyncing = true;
  EXPECT_FALSE(testing::runToCompletion(w.clock, w.rigs.pane().syncNow()));
  EXPECT_EQ(w.rigs.pane().toJson()["error"],
            "The rig is still sending its data. Give it a few seconds and try again.");
  w.state.postConnectSyncing = false;
  // The counters are the ones already sent, yet the backend's error comes back, so a manual sync
  // asks the backend even when nothing has changed.
  w.backend.onQuery = [](const community::TableQuery&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("Those counters grow faster than a rig can heat.", "23514"));
  };
  EXPECT_FALSE(testing::runToCompletion(w.clock, w.rigs.pane().syncNow()));
  EXPECT_EQ(w.rigs.pane().toJson()["error"],
            "Those counters grow faster than a rig can heat. (23514)");
}

TEST(RigsPane, ListRenameRemoveAndFix) {
  RigsWorld w;
  w.communityOn = false;
  w.backend.onQuery = [](const community::TableQuery& q) -> FakeBackend::R<Json> {
    if (q.table == "devices" && q.verb == community::TableQuery::Verb::Select)
      return Json::array({{{"id", "d-1"},
                           {"device_type", "switchgo"},
                           {"nickname", nullptr},
                           {"profiles_updated_at", nullptr},
                           {"device_stats", {{"total_cycles", 12}, {"total_seconds", 7380}}}},
                          {{"id", "d-2"}, {"device_type", "switch2"}, {"nickname", "Desk"}}});
    return Json();
  };
  testing::runToCompletion(w.clock, w.rigs.pane().load());
  Json rows = w.rigs.pane().toJson()["devices"];
  ASSERT_EQ(rows.size(), 2u);
  // 7380 s is 2 h (7200 s) and 3 min (180 s). A null profiles_updated_at reads as never synced.
  EXPECT_EQ(rows[0]["detail"], "12 cycles · 2h 3m · never synced");
  EXPECT_EQ(rows[0]["typeLabel"], "Switch Go");
  EXPECT_EQ(rows[0]["canFix"], false) << "no rig connected";
  w.connect();
  // The list is not loaded again here: canFix follows the rig that is connected when the state is
  // read.
  rows = w.rigs.pane().toJson()["devices"];
  EXPECT_EQ(rows[0]["canFix"], true);
  EXPECT_EQ(rows[1]["canFix"], false) << "another model is connected";

  // Stands for what an earlier upload left behind; a successful repair has to remove it.
  w.prefs.values["switch2_social_last_payload_switchgo"] = "x";
  testing::runToCompletion(w.clock, w.rigs.pane().fixStats("d-1"));
  EXPECT_EQ(w.backend.rpcsOf("repair_device_stats").size(), 1u);
  EXPECT_EQ(w.rigs.pane().toJson()["notice"], "Stats fixed from your rig.");
  EXPECT_EQ(w.prefs.values.count("switch2_social_last_payload_switchgo"), 0u);

  // d-2 is a switch2 while the connected rig is a Switch Go, so the repair is refused with advice
  // on what to do.
  testing::runToCompletion(w.clock, w.rigs.pane().fixStats("d-2"));
  EXPECT_EQ(w.rigs.pane().toJson()["error"],
            "That isn't the rig you're connected to. Connect it, then press Fix stats on it.");

  testing::runToCompletion(w.clock, w.rigs.pane().rename("d-2", " Bench "));
  EXPECT_EQ(w.backend.queriesOf("devices").back().verb, community::TableQuery::Verb::Select)
      << "the list is read again after the change";
  // Removing a rig drops the claimed list as a whole, so the preference itself must be gone
  // afterwards, not merely hold an empty list.
  w.prefs.values[community::CLAIMED_RIGS_PREF] = "[\"s:x\"]";
  testing::runToCompletion(w.clock, w.rigs.pane().remove("d-2"));
  EXPECT_EQ(w.rigs.pane().toJson()["notice"], "Removed. Reconnect the rig to start it over.");
  EXPECT_EQ(w.prefs.values.count(community::CLAIMED_RIGS_PREF), 0u);
  // The notice goes by itself, with no further action in the pane, within 2.5 s.
  w.later(2'500);
  EXPECT_EQ(w.rigs.pane().toJson()["notice"], Json(nullptr));
}

}  // namespace
}  // namespace trovik::app
