/*
 * Runs the automation hub with a real remote service over a fake backend, all on a virtual clock.
 * Going live means publishing the rig's state by RPC, listening on the user's command feed and
 * broadcasting on a state channel whose name the backend supplies. A command arrives on the feed
 * as a bare id, is claimed for its details, run on the fake rig and finished with a result. The
 * tests move the clock or change the flag, the user or the rig, then count the recorded requests;
 * ending remote control has to send one last "not enabled" publication.
 */
#include <gtest/gtest.h>

#include "automation/automation_hub.h"
#include "core/civil_time.h"
#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "tests/automation/fake_rig_actions.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fixed_random.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/recording_logger.h"

using namespace std::chrono_literals;

namespace trovik::automation {
namespace {

using testing::FakeBackend;

// The hub's remote half over the remote service and a fake backend.
class HubRemoteTest : public ::testing::Test {
 protected:
  HubRemoteTest() {
    backend.user = community::AuthUser{"u-1", ""};
    // The id given here becomes part of the state channel's name: "ch-7" leads to "rig:ch-7".
    backend.onRpc["my_channel"] = [](const Json&) -> FakeBackend::R<Json> { return Json("ch-7"); };
    // The claim supplies what the feed leaves out. The key's name is read at each claim, so a test
    // can change it between two commands.
    backend.onRpc["remote_claim"] = [this](const Json& p) -> FakeBackend::R<Json> {
      Json row = Json::object();
      row["id"] = p["p_id"];
      row["action"] = "set_profile";
      row["args"] = Json({{"profile", 2}});
      row["key_name"] = keyName;
      return row;
    };
    context.rigState.temperature = 400;
    hub.setRemoteService(&service);
    // Written straight into the preferences before the hub starts, so remote control is switched
    // on from the start.
    prefs.values["switch2_remote_enabled"] = "1";
  }

  void startHub() {
    hub.setCommunityOn(true);
    hub.start();
  }
  std::vector<Json> publications() const { return backend.rpcsOf("remote_publish_state"); }
  std::shared_ptr<testing::FakeChannelRecord> stateChannel() const {
    return backend.channelNamed("rig:ch-7");
  }
  // The inserted row has only the id; action and arguments come with the claim. The ASSERT leaves
  // just this helper, so the calling test would run on after a missing feed.
  void sendRemote(const std::string& id) {
    auto feed = backend.channelNamed("remote-u-1");
    ASSERT_NE(feed, nullptr);
    feed->insert(Json({{"id", id}}));
  }

  VirtualClock clock;
  CommandTable table;
  testing::MemoryPreferenceStore prefs;
  testing::FixedRandom random;
  testing::RecordingLogger log;
  AutomationFlags flags{prefs};
  testing::FakeCommandContext context;
  FakeBackend backend;
  RemoteService service{backend, clock, random, log};
  Json keyName = "Home";
  // Last, so it is destroyed first: on its way out it publishes through the service and fakes
  // above, which must still exist.
  AutomationHub hub{clock, table, prefs, random, log, flags, context};
};

TEST_F(HubRemoteTest, StartsWithTheUserPublishesAtOnceAndJoinsTheStateChannel) {
  startHub();
  ASSERT_TRUE(hub.remoteActive());
  ASSERT_EQ(publications().size(), 1u);
  EXPECT_EQ(publications()[0]["p_enabled"], true);
  EXPECT_EQ(publications()[0]["p_state"]["connected"], true);
  ASSERT_NE(backend.channelNamed("remote-u-1"), nullptr) << "commands are listened for";

  auto channel = stateChannel();
  ASSERT_NE(channel, nullptr);
  EXPECT_FALSE(channel->spec.broadcastSelf);
  EXPECT_TRUE(channel->subscribed);
  ASSERT_EQ(channel->broadcasts.size(), 1u) << "the joined channel gets the state at once";
  const auto& [event, payload] = channel->broadcasts[0];
  EXPECT_EQ(event, "state");
  EXPECT_EQ(payload["online"], true);
  // Listeners on the channel must see the same state as the one published by RPC.
  EXPECT_EQ(payload["state"], publications()[0]["p_state"]);
  EXPECT_EQ(payload["updated_at"], isoUtc(clock.nowMs()));
}

TEST_F(HubRemoteTest, PublishingIsChangeDrivenWithATwentySecondRefresh) {
  startHub();
  auto channel = stateChannel();
  // Temperatures are compared in steps of two degrees: 399 / 2 = 199.5 rounds to 200, which makes
  // 400 again.
  context.rigState.temperature = 399;  // 399 and 400 both count as 400: no change
  clock.advance(1s);
  EXPECT_EQ(publications().size(), 1u);
  context.rigState.heating = true;
  // The checks come once a second. This one stops at 1.999 s, so the heating change waits for the
  // check at 2 s.
  clock.advance(999ms);
  EXPECT_EQ(publications().size(), 1u);
  clock.advance(1ms);
  EXPECT_EQ(publications().size(), 2u) << "a real change goes out within 1 s";
  EXPECT_EQ(channel->broadcasts.size(), 2u) << "each publication is broadcast too";
  EXPECT_EQ(channel->broadcasts.back().second["updated_at"], isoUtc(clock.nowMs()));
  // The last publication was at 2 s. This reaches 21 s, 19 s later; the refresh is due at 22 s.
  clock.advance(19s);
  EXPECT_EQ(publications().size(), 2u);
  clock.advance(1s);
  EXPECT_EQ(publications().size(), 3u) << "refreshed after 20 s unchanged";
}

TEST_F(HubRemoteTest, ARemoteCommandRunsWithTheKeysNameAndPublishesAfterwards) {
  startHub();
  // Moves between two of the one-second checks, so the second publication can only come from the
  // command.
  clock.advance(100ms);
  sendRemote("c1");
  EXPECT_EQ(context.rig.calls, std::vector<std::string>{"setProfile(2)"});
  EXPECT_EQ(hub.notice(), "Home switched to profile 2");
  const Json finish = backend.rpcsOf("remote_finish").at(0);
  EXPECT_EQ(finish["p_ok"], true);
  EXPECT_EQ(finish["p_result"]["connected"], true);
  EXPECT_EQ(publications().size(), 2u) << "published right after the command";

  // The claim now carries a null name, and the notice falls back to "Remote".
  keyName = nullptr;  // a key deleted since
  clock.advance(5s);
  sendRemote("c2");
  EXPECT_EQ(hub.notice(), "Remote switched to profile 2");
}

TEST_F(HubRemoteTest, StoppingPublishesNotLiveWithoutABroadcastAndEndsTheListener) {
  startHub();
  auto channel = stateChannel();
  auto feed = backend.channelNamed("remote-u-1");
  const std::size_t broadcasts = channel->broadcasts.size();
  flags.writeRemoteEnabled(false);
  EXPECT_FALSE(hub.remoteActive());
  // The state is emptied too, so no old readings stay behind with the flag off.
  EXPECT_EQ(publications().back(), Json({{"p_enabled", false}, {"p_state", Json::object()}}));
  EXPECT_EQ(channel->broadcasts.size(), broadcasts);
  EXPECT_TRUE(channel->removed);
  EXPECT_TRUE(feed->removed);
  const std::size_t rpcs = backend.rpcs.size();
  const std::size_t queries = backend.queries.size();
  // Longer than the 20 s refresh, so a timer left running would show up in the counts.
  clock.advance(30s);
  EXPECT_EQ(backend.rpcs.size(), rpcs) << "no publishing after the stop";
  EXPECT_EQ(backend.queries.size(), queries) << "no polling after the stop";
}

TEST_F(HubRemoteTest, ShutdownEndsWhenTheBackendHeardNotLiveAndNothingRunsAfter) {
  startHub();
  // Holds the last publication's answer, which makes it visible whether the shutdown waits for it.
  backend.held.insert("remote_publish_state");
  Task<void> down = hub.shutdown();
  down.start();
  EXPECT_FALSE(down.done()) << "waits for the not-live publication";
  ASSERT_TRUE(backend.releaseOne());
  EXPECT_TRUE(down.done());
  EXPECT_EQ(publications().back(), Json({{"p_enabled", false}, {"p_state", Json::object()}}));
  // Nothing is held any more and the flag is announced as on, so only the finished shutdown keeps
  // the hub from starting again.
  backend.held.clear();
  flags.writeRemoteEnabled(true);
  const std::size_t rpcs = backend.rpcs.size();
  clock.advance(30s);
  EXPECT_FALSE(hub.remoteActive());
  EXPECT_EQ(backend.rpcs.size(), rpcs) << "a flag change after the shutdown starts nothing";
}

// Regression: the sign-out dropped the token first, so "not live" went out without it and
// the backend kept accepting commands that then ended "Missed".
TEST_F(HubRemoteTest, BeforeSignOutTheBackendHearsNotLiveWhileTheUserIsStillSignedIn) {
  startHub();
  std::optional<community::AuthUser> userWhenPublished;
  // Notes who is signed in at the moment "not enabled" arrives. Checking afterwards could not show
  // the order of the two steps.
  backend.onRpc["remote_publish_state"] = [&](const Json& p) -> FakeBackend::R<Json> {
    if (p["p_enabled"] == false) userWhenPublished = backend.user;
    return Json();
  };
  Task<void> ending = hub.endRemoteBeforeSignOut();
  ending.start();
  ASSERT_TRUE(ending.done());
  EXPECT_EQ(userWhenPublished, (community::AuthUser{"u-1", ""}));
  EXPECT_TRUE(backend.channelNamed("remote-u-1")->removed);
  const std::size_t published = publications().size();
  backend.setUser(std::nullopt);
  clock.advance(30s);
  EXPECT_EQ(publications().size(), published) << "nothing more after the sign-out";
  backend.setUser(community::AuthUser{"u-2", ""});
  clock.advance(1s);
  EXPECT_EQ(publications().back()["p_enabled"], true) << "the next user gets remote control";
  // The handler refers to a local of this test, which is gone by the time the fixture destroys the
  // hub, so it must be removed here.
  backend.onRpc.erase("remote_publish_state");  // the hub publishes again as it goes
}

TEST_F(HubRemoteTest, RunsOnlyWithASignedInUserAndFollowsSignIns) {
  backend.user.reset();
  startHub();
  EXPECT_TRUE(backend.rpcs.empty()) << "nothing is published without a user";
  EXPECT_TRUE(backend.channels.empty());

  backend.setUser(community::AuthUser{"u-1", ""});
  // The hub's reaction to a changed user is queued on the clock; this runs it without moving time
  // on.
  clock.runDue();
  EXPECT_EQ(publications().size(), 1u);
  ASSERT_NE(backend.channelNamed("remote-u-1"), nullptr);

  backend.setUser(std::nullopt);
  clock.runDue();
  // The fake keeps the record of a removed channel, so it can still be looked up by name.
  EXPECT_TRUE(backend.channelNamed("remote-u-1")->removed);
  EXPECT_EQ(publications().back()["p_enabled"], false);
}

TEST_F(HubRemoteTest, WithoutTheStateChannelStateIsStillPublishedAndCommandsArrive) {
  // Without a channel id there is nothing to broadcast on, but the RPC publications and the
  // command feed don't depend on it.
  backend.onRpc["my_channel"] = [](const Json&) -> FakeBackend::R<Json> {
    return fail(FakeBackend::error("boom"));
  };
  startHub();
  EXPECT_EQ(stateChannel(), nullptr);
  context.rigState.heating = true;
  clock.advance(1s);
  EXPECT_EQ(publications().size(), 2u);
  sendRemote("c1");
  EXPECT_EQ(backend.rpcsOf("remote_finish").size(), 1u);
}

// An exception that ends the start is logged as the start's failure, not dropped unseen.
TEST_F(HubRemoteTest, AStartThatEndsByAnExceptionIsLogged) {
  // Throws for the state channel only; other channels open as usual.
  backend.onChannel = [](const community::ChannelSpec& spec) {
    if (spec.name == "rig:ch-7") throw std::runtime_error("odd channel id");
  };
  ::testing::internal::CaptureStderr();
  startHub();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(log.contains("remote control didn't start: Unexpected error: odd channel id"))
      << (log.lines.empty() ? std::string() : log.lines.back());
}

// Regression: a channel refused once was dropped, and the broadcast stayed dark until remote
// control was switched off and on.
TEST_F(HubRemoteTest, ARefusedChannelIsKeptAndGetsTheStateWhenItJoinsLater) {
  backend.refuseJoin["rig:ch-7"] = FakeBackend::error("Unauthorized: denied");
  startHub();
  auto channel = stateChannel();
  EXPECT_FALSE(channel->removed) << "the client tries again by itself";
  EXPECT_TRUE(log.contains("broadcast channel didn't start: Unauthorized: denied"));
  // Publishing by RPC goes on while the channel is refused.
  EXPECT_EQ(publications().size(), 1u);
  context.rigState.heating = true;
  clock.advance(1s);
  EXPECT_EQ(publications().size(), 2u);
  EXPECT_TRUE(channel->broadcasts.empty());

  // Plays the client's later, successful attempt. The channel must get the current state, with
  // heating on, and not the one from the start.
  channel->join();
  ASSERT_EQ(channel->broadcasts.size(), 1u) << "the state goes out as soon as it is joined";
  EXPECT_EQ(channel->broadcasts[0].second["state"]["heating"], true);
}

}  // namespace
}  // namespace trovik::automation
