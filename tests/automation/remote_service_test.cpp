/*
 * Exercises the remote service against a fake backend and a virtual clock: keys, list queries,
 * state publishing, daily usage and, above all, the command listener. A command id reaches the
 * listener from the realtime channel or a periodic poll, is dropped if already seen, and is then
 * claimed; the claimed row goes to the handler, and the outcome is written back with
 * remote_finish. The fake records queries and RPCs in order, and most checks read those records.
 * Answers scripted in onRpc and onQuery must be in place before the call or clock step that
 * triggers them.
 */
#include "automation/remote_service.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "automation/remote_key.h"
#include "community/sha256.h"
#include "core/civil_time.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_backend.h"
#include "tests/support/fixed_random.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

using namespace std::chrono_literals;

namespace trovik::automation {
namespace {

using community::Filter;
using community::TableQuery;
using testing::FakeBackend;

// Serves both as the row the channel inserts and as the row remote_claim returns, so the two have
// one shape here.
Json row(const std::string& id, Json keyName = "Home") {
  Json r = Json::object();
  r["id"] = id;
  r["action"] = "set_profile";
  r["args"] = Json({{"profile", 2}});
  r["key_name"] = std::move(keyName);
  return r;
}

Json okAnswer() {
  Json answer = Json::object();
  answer["ok"] = true;
  answer["result"] = Json({{"connected", true}});
  return answer;
}

class RemoteServiceTest : public ::testing::Test {
 protected:
  // Signs in u-1 and lets a claim succeed with whatever id was asked for; a test that needs
  // another answer replaces the script.
  RemoteServiceTest() {
    backend.user = community::AuthUser{"u-1", ""};
    backend.onRpc["remote_claim"] = [](const Json& p) -> FakeBackend::R<Json> {
      return row(p["p_id"].get<std::string>());
    };
  }

  // A handler that records the rows it runs and answers `answer`.
  RemoteCommandHandler recorder() {
    // This lambda is not a coroutine, so its throw leaves the call itself before a task exists.
    // The id is recorded first, so ran also lists commands that failed. The answer field is read
    // at each run, so a test can change it between commands.
    return [this](Json r) -> Task<Json> {
      ran.push_back(r["id"].get<std::string>());
      if (throwing) throw std::runtime_error("boom");
      return answerWith(answer);
    };
  }
  // Taking the value as a parameter gives the coroutine its own copy, independent of later changes
  // to the field.
  static Task<Json> answerWith(Json a) { co_return a; }

  void feed(const std::string& id) {
    // ASSERT_NE returns only from this helper, so the calling test goes on after a failure.
    // listen() has to come first, because it opens the channel.
    auto channel = backend.channelNamed("remote-u-1");
    ASSERT_NE(channel, nullptr);
    channel->insert(row(id));
  }

  template <typename T>
  T run(Task<T> task) {
    return testing::runToCompletion(clock, std::move(task));
  }

  VirtualClock clock;
  FakeBackend backend;
  testing::FixedRandom random{50};
  testing::RecordingLogger log;
  RemoteService service{backend, clock, random, log};
  std::vector<std::string> ran;
  Json answer = okAnswer();
  bool throwing = false;
};

TEST_F(RemoteServiceTest, ApiBaseDropsOneTrailingSlash) {
  EXPECT_EQ(service.apiBase(), "https://backend.test/functions/v1/rig-api");
  // The base is changed after the service was built, so this also shows that apiBase() reads it
  // from the backend on each call.
  backend.base = "http://127.0.0.1:54321/";
  EXPECT_EQ(service.apiBase(), "http://127.0.0.1:54321/functions/v1/rig-api");
}

TEST_F(RemoteServiceTest, AKeyLeavesOnlyAsItsDigestAndHint) {
  backend.onRpc["remote_create_key"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json("key-1");
  };
  auto made = run(service.createKey(" Home ", "fire"));
  ASSERT_TRUE(made.ok());
  // Bytes 50, 51, … : entries 50–56 (the digits 3–9), then 57 wraps to entry 0.
  EXPECT_EQ(made->key, "trv_3456789ABCDEFGHJKLMNPQRSTUVWXYZa");
  EXPECT_EQ(made->key.size(), 36u);
  EXPECT_EQ(made->id, "key-1");
  const Json params = backend.rpcsOf("remote_create_key").at(0);
  // The name was passed as " Home ", so the surrounding spaces are trimmed before sending.
  EXPECT_EQ(params["p_name"], "Home");
  EXPECT_EQ(params["p_scope"], "fire");
  EXPECT_EQ(params["p_hash"], community::sha256Hex(made->key));
  // The key's 32nd byte is 81, and 81 - 57 = 24 is the entry just after the 24 capitals, so the
  // key ends in 'a' and the hint is its last four characters.
  EXPECT_EQ(params["p_hint"], "XYZa");
  EXPECT_EQ(params.size(), 4u) << "the plain key is not sent";
}

// The alphabet written out on its own (capitals without I and O, small letters without l,
// digits 2-9), not read from the code's constant; every random byte is tried.
TEST(RemoteKey, EverySymbolIsFromTheAlphabet) {
  const std::regex shape("trv_[A-HJ-NP-Za-km-z2-9]{32}");
  std::set<char> seen;
  // Eight keys of 32 symbols, at one byte per symbol, cover 0-31, 32-63 and so on up to 224-255.
  for (int start = 0; start < 256; start += 32) {
    testing::FixedRandom random{static_cast<std::uint8_t>(start)};
    const std::string key = generateRemoteKey(random);
    EXPECT_TRUE(std::regex_match(key, shape)) << key;
    EXPECT_EQ(remoteKeyHint(key), key.substr(32));
    // Skips the four prefix characters; its underscore would otherwise count as a 58th symbol.
    seen.insert(key.begin() + 4, key.end());
  }
  // 24 capitals, 25 small letters and 8 digits make 57.
  EXPECT_EQ(seen.size(), 57u) << "every symbol of the alphabet comes up";
}

TEST_F(RemoteServiceTest, ListsAskForTheDocumentedColumnsAndOrder) {
  (void)run(service.listKeys());
  (void)run(service.listActivity(50));
  ASSERT_EQ(backend.queries.size(), 2u);
  const TableQuery keys = backend.queries[0];
  EXPECT_EQ(keys.table, "remote_api_keys");
  EXPECT_EQ(keys.columns, "id, name, key_hint, scope, created_at, last_used_at, revoked_at");
  EXPECT_EQ(keys.filters, (std::vector<Filter>{{"revoked_at", "is", "null"}}));
  EXPECT_EQ(keys.orderColumn, "created_at");
  EXPECT_TRUE(keys.ascending);
  const TableQuery activity = backend.queries[1];
  EXPECT_EQ(activity.table, "remote_commands");
  EXPECT_TRUE(activity.filters.empty()) << "no user filter is sent";
  EXPECT_FALSE(activity.ascending);
  EXPECT_EQ(activity.limit, 50);
}

TEST_F(RemoteServiceTest, PublishAndChannelAnswers) {
  ASSERT_TRUE(run(service.publishState(false, std::nullopt)).ok());
  // A missing state goes out as an empty object, not as null.
  EXPECT_EQ(backend.rpcsOf("remote_publish_state").at(0),
            Json({{"p_enabled", false}, {"p_state", Json::object()}}));
  auto none = run(service.myChannel());
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(*none, "") << "a null channel id";
  backend.onRpc["my_channel"] = [](const Json&) -> FakeBackend::R<Json> { return Json("ch-7"); };
  EXPECT_EQ(*run(service.myChannel()), "ch-7");
}

TEST_F(RemoteServiceTest, UsageTodayReadsAMissingTableAsZero) {
  struct Case {
    const char* name;
    FakeBackend::R<Json> answer;
    bool ok;
    std::int64_t calls;
  };
  // Only the two codes for a missing table turn an error into zero; another error reaches the
  // caller. 1.7e300 is far outside the range of a 64-bit integer, so it has to be caught before
  // conversion and reads as 0.
  const std::vector<Case> cases = {
      {"counted", Json({{"calls", 17}}), true, 17},
      {"no row", Json(), true, 0},
      {"not a whole number", Json({{"calls", 1.7e300}}), true, 0},
      {"table unknown to the REST layer", fail(FakeBackend::error("no table", "PGRST205")), true,
       0},
      {"undefined table", fail(FakeBackend::error("no relation", "42P01")), true, 0},
      {"other error", fail(FakeBackend::error("permission denied", "42501")), false, 0},
  };
  for (const auto& c : cases) {
    backend.queries.clear();
    // Capturing the loop's case by reference works because run() finishes the query within the
    // same iteration.
    backend.onQuery = [&](const TableQuery&) { return c.answer; };
    auto usage = run(service.remoteUsageToday());
    ASSERT_EQ(usage.ok(), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(*usage, c.calls) << c.name;
    }
    const TableQuery q = backend.queries.at(0);
    // The day is the virtual clock's date, which has not moved from its start.
    EXPECT_EQ(q.filters,
              (std::vector<Filter>{{"user_id", "eq", "u-1"}, {"day", "eq", "2026-01-01"}}));
    EXPECT_EQ(q.rows, TableQuery::Rows::MaybeSingle);
  }
  backend.user.reset();
  backend.queries.clear();
  EXPECT_EQ(*run(service.remoteUsageToday()), 0);
  EXPECT_TRUE(backend.queries.empty()) << "no user, no request";
}

TEST_F(RemoteServiceTest, ListenFollowsTheUsersInsertsAndFinishesWithTheOutcome) {
  auto listener = service.listen("u-1", recorder());
  auto channel = backend.channelNamed("remote-u-1");
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->spec.insertTable, "remote_commands");
  EXPECT_EQ(channel->spec.insertFilter, "user_id=eq.u-1");
  EXPECT_TRUE(channel->subscribed);

  // The claim, the handler and the finish all complete inside this call, so the records can be
  // read without moving the clock.
  feed("c1");
  EXPECT_EQ(ran, std::vector<std::string>{"c1"});
  EXPECT_EQ(backend.rpcsOf("remote_claim").at(0), Json({{"p_id", "c1"}}));
  const Json finish = backend.rpcsOf("remote_finish").at(0);
  // Result and error exclude each other: a success sends a null error, and the refusal of c2 below
  // sends a null result.
  EXPECT_EQ(finish, Json({{"p_id", "c1"},
                          {"p_ok", true},
                          {"p_result", {{"connected", true}}},
                          {"p_error", nullptr}}));

  answer = Json({{"ok", false}, {"error", "No rig connected."}});
  feed("c2");
  EXPECT_EQ(backend.rpcsOf("remote_finish").at(1), Json({{"p_id", "c2"},
                                                         {"p_ok", false},
                                                         {"p_result", nullptr},
                                                         {"p_error", "No rig connected."}}));
}

TEST_F(RemoteServiceTest, AThrowingHandlerIsFinishedAsRefusedAndListeningGoesOn) {
  auto listener = service.listen("u-1", recorder());
  throwing = true;
  feed("c1");
  // The exception's message becomes p_error, just as a refusal returned by the handler would.
  EXPECT_EQ(backend.rpcsOf("remote_finish").at(0),
            Json({{"p_id", "c1"}, {"p_ok", false}, {"p_result", nullptr}, {"p_error", "boom"}}));
  throwing = false;
  feed("c2");
  EXPECT_EQ(ran, (std::vector<std::string>{"c1", "c2"}));
}

TEST_F(RemoteServiceTest, ACommandThatCannotBeClaimedIsNotRunAndNothingIsWrittenBack) {
  // In order: an RPC error, null, an empty list, an object without an id, and a list whose row has
  // a null id. None of them counts as a claimed row.
  const std::vector<FakeBackend::R<Json>> answers = {
      fail(FakeBackend::error("No running command with that id.", "P0001")), Json(), Json::array(),
      Json::object(), Json::array({Json({{"id", nullptr}})})};
  auto listener = service.listen("u-1", recorder());
  int n = 0;
  for (const auto& a : answers) {
    backend.onRpc["remote_claim"] = [&](const Json&) { return a; };
    // Each round needs a fresh id, since a repeated one would be dropped as seen and never reach
    // the claim.
    feed("x" + std::to_string(n++));
  }
  EXPECT_EQ(backend.rpcsOf("remote_claim").size(), answers.size());
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(backend.rpcsOf("remote_finish").empty());

  // A one-element list is a claimed row.
  backend.onRpc["remote_claim"] = [](const Json&) -> FakeBackend::R<Json> {
    return Json::array({row("c9")});
  };
  feed("c9");
  EXPECT_EQ(ran, std::vector<std::string>{"c9"});
}

TEST_F(RemoteServiceTest, SafetyPollAsksOnlyForYoungPendingRowsEvery2500ms) {
  auto listener = service.listen("u-1", recorder());
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return Json::array({Json({{"id", "p1"}}), Json({{"id", "p2"}})});
  };
  // One millisecond short of the interval nothing has been asked, so listening does not start with
  // an immediate poll.
  clock.advance(2499ms);
  EXPECT_TRUE(backend.queries.empty());
  clock.advance(1ms);
  ASSERT_EQ(backend.queries.size(), 1u);
  const TableQuery q = backend.queries[0];
  EXPECT_EQ(q.table, "remote_commands");
  EXPECT_EQ(q.columns, "id");
  // 6 s before the poll: a row created earlier is never asked for, so never run.
  EXPECT_EQ(q.filters, (std::vector<Filter>{{"status", "eq", "pending"},
                                            {"created_at", "gt", isoUtc(clock.nowMs() - 6000)}}));
  // The poll runs at 00:00:02.500 on 2026-01-01, and six seconds earlier falls in the previous
  // year.
  EXPECT_EQ(q.filters[1].value, "2025-12-31T23:59:56.500Z");
  EXPECT_EQ(q.orderColumn, "created_at");
  EXPECT_TRUE(q.ascending);
  EXPECT_EQ(q.limit, 10);
  // The poll returned bare ids; the rows the handler ran came from the claims.
  EXPECT_EQ(ran, (std::vector<std::string>{"p1", "p2"}));
  clock.advance(2500ms);
  EXPECT_EQ(backend.queries.size(), 2u);
  EXPECT_EQ(ran.size(), 2u) << "ids already seen are not claimed again";
  EXPECT_EQ(backend.rpcsOf("remote_claim").size(), 2u);
}

TEST_F(RemoteServiceTest, TheSameIdFromFeedAndPollRunsOnce) {
  auto listener = service.listen("u-1", recorder());
  // Holding the RPC leaves the claim unanswered until releaseOne(), which opens the gap in which
  // the poll offers c1 again. The single claim shows that an id is marked as seen before its claim
  // is answered.
  backend.held.insert("remote_claim");
  backend.onQuery = [](const TableQuery&) -> FakeBackend::R<Json> {
    return Json::array({Json({{"id", "c1"}})});
  };
  feed("c1");  // its claim is still under way when the poll offers the same id
  clock.advance(2500ms);
  EXPECT_EQ(backend.rpcsOf("remote_claim").size(), 1u);
  // releaseOne() returns false once nothing is held, which ends the loop.
  while (backend.releaseOne()) {
  }
  EXPECT_EQ(ran, std::vector<std::string>{"c1"});
  EXPECT_EQ(backend.rpcsOf("remote_finish").size(), 1u);
}

TEST_F(RemoteServiceTest, TheSeenSetIsEmptiedPast500Ids) {
  auto listener = service.listen("u-1", recorder());
  for (int i = 0; i < 500; ++i) feed("k" + std::to_string(i));
  feed("k0");
  EXPECT_EQ(backend.rpcsOf("remote_claim").size(), 500u) << "k0 is still remembered";
  feed("k500");  // the 501st id empties the set
  feed("k0");
  // 500 first claims, one for k500 and a second one for k0, which was forgotten when the set was
  // emptied.
  EXPECT_EQ(backend.rpcsOf("remote_claim").size(), 502u);
}

TEST_F(RemoteServiceTest, StopEndsFeedAndPollButAClaimedCommandStillFinishes) {
  auto listener = service.listen("u-1", recorder());
  backend.held.insert("remote_claim");
  feed("c1");
  auto channel = backend.channelNamed("remote-u-1");
  listener->stop();
  EXPECT_TRUE(channel->removed);
  // Ten seconds would have held four polls at 2500 ms each.
  clock.advance(10s);
  EXPECT_TRUE(backend.queries.empty()) << "no poll after the stop";
  // The claim was sent before the stop, so its answer still leads to the handler and to
  // remote_finish; stopping only cuts off new ids.
  ASSERT_TRUE(backend.releaseOne());
  EXPECT_EQ(ran, std::vector<std::string>{"c1"});
  EXPECT_EQ(backend.rpcsOf("remote_finish").size(), 1u);
}

}  // namespace
}  // namespace trovik::automation
