/*
 * Exercises the realtime client against fake sockets and a virtual clock, from joining a channel
 * through dropped sockets to leaving. Channels share one socket and are told apart by topic, which
 * is the channel name with "realtime:" in front. A join counts only once the server has accepted
 * it, and a refusal, a close or a lost socket leads to another join after a growing wait. Some
 * tests let the fake server answer by itself; others turn that off and push the replies by hand to
 * control their order.
 */
#include "community/realtime_client.h"

#include <gtest/gtest.h>

#include "tests/community/backend_fixture.h"

using namespace std::chrono_literals;

namespace trovik::testing {
namespace {

using community::BackendResult;
using community::ChannelSpec;
using community::RealtimeChannel;
using community::RealtimeClient;

class Realtime : public BackendFixture {
 protected:
  // Filled by the callbacks of all feeds made here, in order of arrival, with the channel name
  // beside the row. One list therefore shows both where a row went and when.
  std::vector<std::pair<std::string, Json>> inserts;

  // The second field decides whether the channel hears its own broadcasts. The callback holds a
  // pointer to the fixture, so a channel must not deliver rows after the fixture is gone.
  ChannelSpec commandFeed(const std::string& name = "remote-u1") {
    return {name, false, "remote_commands", "user_id=eq.u1",
            [this, name](const Json& row) { inserts.emplace_back(name, row); }};
  }

  // Subscribes and lets the fake server answer.
  BackendResult<void> join(RealtimeChannel& channel) {
    // Only work that is already due is run, so joining takes no virtual time and the timing tests
    // can count from zero afterwards. A plain expectation is used because the fatal assertions of
    // the test library cannot be used in a function that returns a value.
    auto task = channel.subscribe();
    task.start();
    clock.runDue();
    clock.runDue();
    EXPECT_TRUE(task.done());
    return task.result();
  }

  // Builds a change message as the server pushes it. The "ref" is null because the message answers
  // no request, and the topic must carry the "realtime:" prefix to find its channel. Another type
  // makes a change that the feed did not ask for.
  static Json insertOf(const std::string& topic, const Json& record,
                       const std::string& type = "INSERT") {
    return {{"topic", topic},
            {"event", "postgres_changes"},
            {"ref", nullptr},
            {"payload",
             {{"ids", {1}},
              {"data",
               {{"schema", "public"},
                {"table", "remote_commands"},
                {"type", type},
                {"record", record},
                {"errors", nullptr}}}}}};
  }
};

TEST_F(Realtime, JoinsWithTheChangeFeedAndTheUsersToken) {
  signIn("access-1", "refresh-1");
  // Must be set before subscribing; otherwise the fake server would complete the join before the
  // two steps below could be told apart.
  sockets.autoReply = false;
  auto channel = client->channel(commandFeed());
  auto subscribed = channel->subscribe();
  subscribed.start();

  ASSERT_EQ(sockets.opens, 1);
  EXPECT_EQ(sockets.current().url,
            "wss://example.supabase.co/realtime/v1/websocket?apikey=anon-key&vsn=1.0.0");
  const auto joins = sockets.sentWith("phx_join");
  ASSERT_EQ(joins.size(), 1u);
  const Json& join = joins[0];
  EXPECT_EQ(join["topic"], "realtime:remote-u1");
  // The join's own reference doubles as the "join_ref" that later messages on this channel repeat.
  EXPECT_EQ(join["ref"], join["join_ref"]);
  EXPECT_EQ(join["payload"], Json::parse(R"({"config":{
      "broadcast":{"self":false,"ack":false},"presence":{"enabled":false,"key":""},
      "postgres_changes":[{"event":"INSERT","schema":"public","table":"remote_commands",
                           "filter":"user_id=eq.u1"}],
      "private":false},"access_token":"access-1"})"));

  sockets.push(
      {{"topic", "realtime:remote-u1"},
       {"event", "phx_reply"},
       {"ref", join["ref"]},
       {"payload", {{"status", "ok"}, {"response", {{"postgres_changes", Json::array()}}}}}});
  EXPECT_FALSE(subscribed.done()) << "rows are sure to arrive only once the feed is ready";
  // This second message completes the subscription. Ending the wait at the reply would let a
  // caller miss rows inserted before the feed was running.
  sockets.push({{"topic", "realtime:remote-u1"},
                {"event", "system"},
                {"ref", nullptr},
                {"payload", {{"extension", "postgres_changes"}, {"status", "ok"}}}});
  ASSERT_TRUE(subscribed.done());
  EXPECT_TRUE(subscribed.result().ok());
}

TEST_F(Realtime, AJoinWithoutAFeedNeedsOnlyTheReplyAndARefusalCarriesTheReason) {
  sockets.autoReply = false;
  // An empty table name means no feed, which gives an empty "postgres_changes" list and a join
  // that waits for nothing but the reply.
  auto state = client->channel({"rig:abc", true, "", "", {}});
  auto subscribed = state->subscribe();
  subscribed.start();
  const Json join = sockets.sentWith("phx_join").at(0);
  // Nobody is signed in here, so the public key takes the place of the user's token.
  EXPECT_EQ(join["payload"]["access_token"], "anon-key");
  EXPECT_EQ(join["payload"]["config"]["broadcast"]["self"], true);
  EXPECT_EQ(join["payload"]["config"]["postgres_changes"], Json::array());
  sockets.push(
      {{"topic", "realtime:rig:abc"},
       {"event", "phx_reply"},
       {"ref", join["ref"]},
       {"payload",
        {{"status", "error"}, {"response", {{"reason", "InvalidJWTToken: Token has expired"}}}}}});
  ASSERT_TRUE(subscribed.done());
  EXPECT_EQ(subscribed.result().error().message, "InvalidJWTToken: Token has expired");
}

// Regression: a channel refused once (also after a reconnect) was never joined again.
TEST_F(Realtime, ARefusedChannelIsJoinedAgainWithTheBackoffOfADroppedSocket) {
  sockets.autoReply = false;
  int joins = 0;
  // The last field is called when a join is accepted. Refused attempts must not count, which the
  // check for exactly one call shows after three attempts.
  auto state = client->channel({"rig:abc", true, "", "", {}, [&joins] { ++joins; }});
  // Reads the reference at the time of the call, so it answers the latest join. A reply with an
  // older reference would not belong to the attempt being tested.
  auto refuseLast = [this] {
    sockets.push({{"topic", "realtime:rig:abc"},
                  {"event", "phx_reply"},
                  {"ref", sockets.sentWith("phx_join").back()["ref"]},
                  {"payload", {{"status", "error"}, {"response", {{"reason", "denied"}}}}}});
  };
  auto first = state->subscribe();
  first.start();
  refuseLast();
  ASSERT_TRUE(first.done());
  EXPECT_FALSE(first.result().ok());

  // A second subscribe waits for the retry instead of joining at once.
  auto second = state->subscribe();
  second.start();
  EXPECT_EQ(sockets.sentWith("phx_join").size(), 1u);
  // The first retry is due after 1 s: at 999 ms there is still one join, and the last millisecond
  // brings the second.
  clock.advance(RealtimeClient::backoff(0) - 1ms);
  EXPECT_EQ(sockets.sentWith("phx_join").size(), 1u);
  clock.advance(1ms);
  clock.runDue();
  ASSERT_EQ(sockets.sentWith("phx_join").size(), 2u);
  refuseLast();
  // The refusal of the retry also ends the waiting second subscribe. From here on no caller is
  // waiting, and the channel must keep trying on its own.
  ASSERT_TRUE(second.done());
  clock.advance(RealtimeClient::backoff(1));
  clock.runDue();
  ASSERT_EQ(sockets.sentWith("phx_join").size(), 3u);
  sockets.push({{"topic", "realtime:rig:abc"},
                {"event", "phx_reply"},
                {"ref", sockets.sentWith("phx_join").back()["ref"]},
                {"payload", {{"status", "ok"}, {"response", Json::object()}}}});
  EXPECT_EQ(joins, 1);
  EXPECT_TRUE(state->broadcast("state", Json::object()).ok());

  // Refused after a reconnect: tried again too.
  sockets.drop();
  // The accepted join has reset the wait, so both the reconnect and the retry after the next
  // refusal start from the shortest step again.
  clock.advance(RealtimeClient::backoff(0));
  clock.runDue();
  ASSERT_EQ(sockets.opens, 2);
  // Counts messages on the current socket only, so the three joins on the old one are not
  // included.
  ASSERT_EQ(sockets.sentWith("phx_join").size(), 1u);
  refuseLast();
  clock.advance(RealtimeClient::backoff(0));
  clock.runDue();
  EXPECT_EQ(sockets.sentWith("phx_join").size(), 2u);
}

TEST_F(Realtime, InsertsReachTheChannelOfTheirTopicOnly) {
  auto mine = client->channel(commandFeed("remote-u1"));
  auto other = client->channel(commandFeed("remote-u2"));
  ASSERT_TRUE(join(*mine).ok());
  ASSERT_TRUE(join(*other).ok());
  EXPECT_EQ(sockets.opens, 1) << "one socket for all channels";

  // Both feeds use the same filter, so only the topic can decide who gets a row. The update goes
  // to the right topic but is dropped for its type, which leaves rows 7 and 9.
  sockets.push(insertOf("realtime:remote-u2", {{"id", 7}}));
  sockets.push(insertOf("realtime:remote-u1", {{"id", 8}}, "UPDATE"));
  sockets.push(insertOf("realtime:remote-u1", {{"id", 9}}));
  EXPECT_EQ(inserts, (std::vector<std::pair<std::string, Json>>{{"remote-u2", {{"id", 7}}},
                                                                {"remote-u1", {{"id", 9}}}}));
}

TEST_F(Realtime, BroadcastsGoOnTheJoinedChannelOnly) {
  auto channel = client->channel({"rig:abc", false, "", "", {}});
  // A broadcast before the join fails at once and is not kept for later: after the join, exactly
  // one message has been sent, not two.
  EXPECT_FALSE(channel->broadcast("state", {{"online", true}}).ok());
  ASSERT_TRUE(join(*channel).ok());
  ASSERT_TRUE(channel->broadcast("state", {{"online", true}}).ok());
  const auto sent = sockets.sentWith("broadcast");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["topic"], "realtime:rig:abc");
  // Ties the message to the current join, so it has to equal the reference of that join and not a
  // fresh one.
  EXPECT_EQ(sent[0]["join_ref"], sockets.sentWith("phx_join").at(0)["ref"]);
  EXPECT_EQ(sent[0]["payload"],
            (Json{{"type", "broadcast"}, {"event", "state"}, {"payload", {{"online", true}}}}));
}

TEST_F(Realtime, HeartbeatsEvery25SecondsAndAMissedReplyReconnects) {
  auto channel = client->channel(commandFeed());
  ASSERT_TRUE(join(*channel).ok());
  // Joining took no virtual time, so the first beat falls exactly at 25 s.
  clock.advance(25s - 1ms);
  EXPECT_TRUE(sockets.sentWith("heartbeat").empty());
  clock.advance(1ms);
  const auto beats = sockets.sentWith("heartbeat");
  ASSERT_EQ(beats.size(), 1u);
  EXPECT_EQ(beats[0]["topic"], "phoenix");
  clock.advance(25s);
  EXPECT_EQ(sockets.sentWith("heartbeat").size(), 2u);
  EXPECT_EQ(sockets.opens, 1);

  // Replies stop only after two answered beats. The beat at 75 s is sent as usual, the one at 100
  // s finds it unanswered and closes the socket, and the new socket follows at 101 s.
  sockets.answerHeartbeats = false;
  clock.advance(25s);  // sent, never answered
  EXPECT_EQ(sockets.opens, 1);
  clock.advance(25s);  // the next beat finds no reply: the socket is given up
  EXPECT_FALSE(sockets.current().open);
  clock.advance(1s);
  EXPECT_EQ(sockets.opens, 2);
  EXPECT_EQ(sockets.sentWith("phx_join").size(), 1u) << "joined again on the new socket";
  EXPECT_TRUE(log.contains("backend: realtime heartbeat missed"));
}

TEST_F(Realtime, ADroppedSocketReconnectsWithBackoffAndTheNextInsertArrives) {
  auto channel = client->channel(commandFeed());
  ASSERT_TRUE(join(*channel).ok());
  // Set before the drop, so the very first attempt to reconnect is refused as well.
  sockets.refuse = true;
  sockets.drop();

  // Attempts after 1 s, 2 s, 5 s, then every 10 s.
  std::vector<std::int64_t> attempts;
  const std::int64_t start = clock.nowMs();
  int seen = sockets.opens;
  // Moves in steps of 1 ms to catch the exact time of an attempt. The times add up: waits of 1, 2,
  // 5, 10 and 10 s give 1000, 3000, 8000, 18000 and 28000.
  while (attempts.size() < 5) {
    clock.advance(1ms);
    if (sockets.opens != seen) {
      seen = sockets.opens;
      attempts.push_back(clock.nowMs() - start);
    }
  }
  EXPECT_EQ(attempts, (std::vector<std::int64_t>{1000, 3000, 8000, 18000, 28000}));

  sockets.refuse = false;
  clock.advance(10s);
  clock.runDue();
  // Refused attempts raise the count of opens but add no socket, so only the first socket and the
  // one that now succeeded are here.
  ASSERT_EQ(sockets.sockets.size(), 2u);
  EXPECT_EQ(sockets.sentWith("phx_join").size(), 1u);
  sockets.push(insertOf("realtime:remote-u1", {{"id", 11}}));
  EXPECT_EQ(inserts, (std::vector<std::pair<std::string, Json>>{{"remote-u1", {{"id", 11}}}}));

  // Joined again: the next drop starts from 1 s.
  sockets.drop();
  clock.advance(1s);
  EXPECT_EQ(sockets.sockets.size(), 3u);
}

TEST_F(Realtime, ARefreshedTokenIsHandedToJoinedChannels) {
  signIn("access-1", "refresh-1");
  auto channel = client->channel(commandFeed());
  ASSERT_TRUE(join(*channel).ok());
  // The answer must be in place before time moves, because the refresh happens during the advance
  // below.
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));
  // Some 141 beats fall into this advance. If they went unanswered, the socket would be given up
  // and the token would travel with a new join instead of the message checked here.
  sockets.answerHeartbeats = true;
  // Goes to one minute before the hour is over, where the session is renewed while the old token
  // still holds.
  clock.advance(3600s - 60s);
  const auto pushed = sockets.sentWith("access_token");
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0]["topic"], "realtime:remote-u1");
  EXPECT_EQ(pushed[0]["payload"], (Json{{"access_token", "access-2"}}));
  EXPECT_EQ(pushed[0]["join_ref"], sockets.sentWith("phx_join").at(0)["ref"]);
}

TEST_F(Realtime, DestroyingAChannelLeavesIt) {
  auto channel = client->channel(commandFeed());
  ASSERT_TRUE(join(*channel).ok());
  // Read before the channel is destroyed, as the leave message must carry the reference of the
  // join it ends.
  const Json joinRef = sockets.sentWith("phx_join").at(0)["ref"];
  channel.reset();
  const auto leaves = sockets.sentWith("phx_leave");
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0]["topic"], "realtime:remote-u1");
  EXPECT_EQ(leaves[0]["join_ref"], joinRef);
  // A row may still arrive after the leave. It must not reach the callback of a channel that no
  // longer exists.
  sockets.push(insertOf("realtime:remote-u1", {{"id", 1}}));
  EXPECT_TRUE(inserts.empty());
}

TEST_F(Realtime, AChannelTheServerClosesIsJoinedAgainWithTheCurrentToken) {
  signIn("access-1", "refresh-1");
  auto channel = client->channel(commandFeed());
  ASSERT_TRUE(join(*channel).ok());
  sockets.push(
      {{"topic", "realtime:remote-u1"},
       {"event", "system"},
       {"ref", nullptr},
       {"payload",
        {{"extension", "system"}, {"status", "error"}, {"message", "Token has expired"}}}});
  // The error message above only gives the reason; this close, with the join's reference, is what
  // ends the membership. Broadcasts fail from here until the channel is joined again.
  sockets.push({{"topic", "realtime:remote-u1"},
                {"event", "phx_close"},
                {"ref", sockets.sentWith("phx_join").at(0)["ref"]},
                {"payload", Json::object()}});
  EXPECT_FALSE(channel->broadcast("state", Json::object()).ok());
  clock.advance(1s);
  clock.runDue();
  // The count covers both joins because the socket was never replaced.
  const auto joins = sockets.sentWith("phx_join");
  ASSERT_EQ(joins.size(), 2u);
  EXPECT_EQ(sockets.opens, 1) << "the socket stays";
  EXPECT_EQ(joins[1]["payload"]["access_token"], "access-1");
  EXPECT_TRUE(channel->broadcast("state", Json::object()).ok());
}

TEST(RealtimeBackoff, StepsUpToTenSeconds) {
  using community::RealtimeClient;
  EXPECT_EQ(RealtimeClient::backoff(0), 1s);
  EXPECT_EQ(RealtimeClient::backoff(1), 2s);
  EXPECT_EQ(RealtimeClient::backoff(2), 5s);
  EXPECT_EQ(RealtimeClient::backoff(3), 10s);
  // Far beyond the last step the wait stays at 10 s, so a long outage cannot index past the table
  // of waits or stop the retries.
  EXPECT_EQ(RealtimeClient::backoff(40), 10s);
}

}  // namespace
}  // namespace trovik::testing
