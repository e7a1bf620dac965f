/*
 * Drives BackendClient through sign-in, session loading, refresh and sign-out against scripted
 * HTTP answers, in-memory stores and a clock that the test moves. A session is kept in two places:
 * the secret store holds the tokens, and a marker in the preferences says that there is something
 * to read. Tests script their answers with http.on before the call or clock step that uses them,
 * and several answers for one path are served in order. Afterwards they compare the requests sent,
 * the stored session, the log and the user changes reported to listeners.
 */
#include <gtest/gtest.h>

#include "community/backend_client.h"
#include "community/backend_http.h"
#include "community/describe_error.h"
#include "core/one_shot.h"
#include "tests/community/backend_fixture.h"

using namespace std::chrono_literals;

namespace trovik::testing {
namespace {

using community::AuthUser;
using community::select;

class BackendAuth : public BackendFixture {};

// Stops at the first string found. An empty string is found in every text, so the list must hold
// real values.
bool mentions(const std::string& text, std::initializer_list<const char*> secrets) {
  for (const char* s : secrets)
    if (text.find(s) != std::string::npos) return true;
  return false;
}

// The tokens may reach the secret store and the answer's session, but neither the preferences nor
// the log.
TEST_F(BackendAuth, SignInStoresTheSessionAsASecretAndOnlyAMarkerInThePreferences) {
  http.on("POST", "/auth/v1/token?grant_type=password", 200,
          sessionBody("access-secret", "refresh-secret"));
  const auto answer = now(client->signInWithPassword("u1@accounts.example", "pw-secret-1"));

  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->user, (AuthUser{"u1", "u1@accounts.example"}));
  EXPECT_TRUE(answer->session);
  const auto& sent = http.requests.at(0);
  // There is no user token before sign-in, so the request carries the anonymous key as its bearer.
  EXPECT_EQ(bearerOf(sent), "anon-key");
  EXPECT_EQ(community::headerValue(sent.headers, "X-Supabase-Api-Version"), "2024-01-01");
  EXPECT_EQ(Json::parse(sent.body),
            (Json{{"email", "u1@accounts.example"}, {"password", "pw-secret-1"}}));

  ASSERT_TRUE(stored());
  EXPECT_EQ(stored()->refreshToken, "refresh-secret");
  // The clock counts milliseconds and the stored expiry whole seconds, hence the division before
  // the token's 3600 seconds are added.
  EXPECT_EQ(stored()->expiresAt, clock.nowMs() / 1000 + 3600);
  // Comparing the whole map makes an extra preference fail the test too, not just a missing
  // marker.
  EXPECT_EQ(prefs.values, (std::map<std::string, std::string>{{"switch2_social_auth", "1"}}));
  for (const auto& line : log.lines)
    EXPECT_FALSE(mentions(line, {"access-secret", "refresh-secret", "pw-secret-1"})) << line;
  // The full list is compared, so telling listeners twice about one sign-in would fail here.
  EXPECT_EQ(userChanges,
            (std::vector<std::optional<AuthUser>>{AuthUser{"u1", "u1@accounts.example"}}));
  EXPECT_EQ(now(client->currentUser())->value().id, "u1");
}

// The answer names a user but carries no tokens, so there is no session to keep. The user still
// comes back, which lets the caller tell a pending sign-up from a failed one.
TEST_F(BackendAuth, SignUpThatStillWantsConfirmationStoresNothing) {
  http.on("POST", "/auth/v1/signup", 200,
          Json{{"id", "u2"}, {"email", "u2@accounts.example"}, {"identities", Json::array()}});
  const auto answer = now(client->signUp("u2@accounts.example", "pw-secret-1"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->user->id, "u2");
  EXPECT_FALSE(answer->session);
  EXPECT_TRUE(secrets.values.empty());
  EXPECT_TRUE(prefs.values.empty());
}

TEST_F(BackendAuth, AuthErrorsComeBackAsTheyWereReported) {
  http.on("POST", "/auth/v1/signup", 422,
          Json{{"code", "user_already_exists"}, {"message", "User already registered"}});
  const auto answer = now(client->signUp("u1@accounts.example", "pw-secret-1"));
  ASSERT_FALSE(answer.ok());
  // The body has only a code and a message, so the two fields between them stay empty; 422 is
  // taken from the HTTP status.
  EXPECT_EQ(answer.error(), (community::BackendError{"User already registered", "", "",
                                                     "user_already_exists", 422}));
  EXPECT_TRUE(secrets.values.empty());
}

// A secret store whose reads wait until the test lets them through.
class SlowSecretStore final : public SecretStore {
 public:
  explicit SlowSecretStore(MemorySecretStore& inner) : inner_(inner) {}
  Task<SecretRead> read(std::string key) override {
    // Counted before the wait, so a test can see a read that has begun but not finished.
    ++reads;
    co_await gate;
    SecretRead value = co_await inner_.read(key);
    co_return value;
  }
  Task<bool> write(std::string key, std::string value) override { return inner_.write(key, value); }
  Task<bool> remove(std::string key) override { return inner_.remove(key); }
  // Set by the test to let reads go on. Writes and removals do not wait for it.
  OneShot<bool> gate;
  int reads = 0;

 private:
  // Not owned: the wrapped store must outlive this one.
  MemorySecretStore& inner_;
};

TEST_F(BackendAuth, TheSessionIsLoadedOnceForCallersThatAskWhileItLoads) {
  // With 1800 seconds left the token is well outside the last minute before expiry, so no refresh
  // mixes into what is counted here.
  storeSession("access-1", "refresh-1", 1800);
  SlowSecretStore slow(secrets);
  // This test needs its own client, because the session has to be loaded through the slow store.
  community::BackendClient lazy(clock, http, sockets, slow, prefs, log, settings);
  http.on("GET", "/rest/v1/profiles", 200, Json::array());

  auto first = lazy.currentUser();
  auto second = lazy.currentUser();
  auto third = lazy.query(select("profiles", "id"));
  first.start();
  second.start();
  third.start();
  // The gate is still closed, so one read means that the second and third calls joined the load
  // already under way instead of starting their own.
  EXPECT_EQ(slow.reads, 1);
  EXPECT_TRUE(http.requests.empty()) << "nothing is sent before the session is known";
  slow.gate.set(true);

  ASSERT_TRUE(first.done() && second.done() && third.done());
  EXPECT_EQ(first.result()->value().id, "u1");
  EXPECT_EQ(second.result()->value().id, "u1");
  ASSERT_TRUE(third.result().ok());
  EXPECT_EQ(slow.reads, 1);
  EXPECT_EQ(bearerOf(http.requests.at(0)), "access-1");
}

// The marker alone decides whether the secret store is read. Someone who never signed in is
// therefore not faced with a keyring prompt just for loading public data.
TEST_F(BackendAuth, WithoutTheMarkerTheSecretStoreIsNotAskedAndRequestsGoAnonymous) {
  http.on("POST", "/rest/v1/rpc/get_leaderboard", 200, Json::array());
  EXPECT_EQ(now(client->currentUser())->has_value(), false);
  ASSERT_TRUE(now(client->rpc("get_leaderboard", Json::object())).ok());
  EXPECT_EQ(secrets.reads, 0);
  EXPECT_EQ(bearerOf(http.requests.at(0)), "anon-key");
}

TEST_F(BackendAuth, TheSessionIsRefreshedAMinuteBeforeItExpires) {
  signIn("access-1", "refresh-1");
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));

  // A token of 3600 seconds is due for refresh at 3540. The clock stops one millisecond short,
  // where nothing may be sent, and then crosses the mark.
  clock.advance(3600s - 60s - 1ms);
  EXPECT_TRUE(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").empty());
  clock.advance(1ms);
  const auto refreshes = http.sent("POST", "/auth/v1/token?grant_type=refresh_token");
  ASSERT_EQ(refreshes.size(), 1u);
  EXPECT_EQ(Json::parse(refreshes[0].body), (Json{{"refresh_token", "refresh-1"}}));
  // The refresh token travels in the body only; the bearer is the anonymous key, not the access
  // token being replaced.
  EXPECT_EQ(bearerOf(refreshes[0]), "anon-key");
  EXPECT_EQ(stored()->accessToken, "access-2");
  EXPECT_EQ(stored()->refreshToken, "refresh-2");

  // The next one follows the new token's expiry.
  clock.advance(3600s - 60s - 1ms);
  // The second token arrived at 3540 seconds, so its own refresh is due at 7080, and one
  // millisecond before that the count must still be one.
  EXPECT_EQ(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").size(), 1u);
  clock.advance(1ms);
  EXPECT_EQ(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").size(), 2u);
}

TEST_F(BackendAuth, ConcurrentRequestsNearExpiryShareOneRefresh) {
  // Thirty seconds left is inside the last minute, so a query has to refresh before it may go out.
  storeSession("access-old", "refresh-1", 30);
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));
  http.on("GET", "/rest/v1/devices", 200, Json::array());
  // Holding the answers keeps the refresh open while both queries start; otherwise the first could
  // finish before the second asks.
  http.hold = true;

  auto a = client->query(select("devices", "*"));
  auto b = client->query(select("devices", "*"));
  a.start();
  b.start();
  EXPECT_EQ(http.requests.size(), 1u) << "one refresh, and the requests wait for it";
  // Two rounds are needed: the first answers the refresh, which lets the two queries be sent, and
  // the second answers those.
  http.releaseAll();
  http.releaseAll();
  ASSERT_TRUE(a.done() && b.done());
  ASSERT_EQ(http.sent("GET", "/rest/v1/devices").size(), 2u);
  for (const auto& r : http.sent("GET", "/rest/v1/devices")) EXPECT_EQ(bearerOf(r), "access-2");
  EXPECT_EQ(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").size(), 1u);
}

TEST_F(BackendAuth, ARefreshRaceTakesTheTokenAnotherProgramStored) {
  storeSession("access-1", "refresh-1", 1800);
  // Makes the client load refresh-1 into memory before the store changes underneath it. Without
  // this call it would read refresh-2 straight away and there would be no race.
  ASSERT_TRUE(now(client->currentUser()).ok());
  // Another program on the same stores refreshed first; its token is about to expire too.
  storeSession("access-2", "refresh-2", 30);
  http.on(
      "POST", "/auth/v1/token?grant_type=refresh_token",
      {400,
       R"({"code":"refresh_token_already_used","message":"Invalid Refresh Token: Already Used"})",
       {},
       {}});
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-3", "refresh-3"));
  http.on("GET", "/rest/v1/profiles", 200, Json::array());

  // At 1740 seconds the client refreshes with refresh-1 and is told that it was used. It then
  // looks in the store, finds refresh-2 there and, as that session's 30 seconds are long over,
  // refreshes once more with it and ends up with access-3.
  clock.advance(1800s - 60s);
  const auto refreshes = http.sent("POST", "/auth/v1/token?grant_type=refresh_token");
  ASSERT_EQ(refreshes.size(), 2u);
  EXPECT_EQ(Json::parse(refreshes[1].body)["refresh_token"], "refresh-2");
  EXPECT_EQ(stored()->refreshToken, "refresh-3");
  EXPECT_TRUE(userChanges.empty()) << "still signed in";
  ASSERT_TRUE(now(client->query(select("profiles", "id"))).ok());
  EXPECT_EQ(bearerOf(http.sent("GET", "/rest/v1/profiles").at(0)), "access-3");
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
struct DeadCase {
  const char* name;
  const char* body;
};

class DeadRefresh : public BackendFixture, public ::testing::WithParamInterface<DeadCase> {};

// These answers mean that the refresh token will not work again, so the session is dropped from
// both places. The query that brought on the refresh still goes out, now as an anonymous one,
// instead of failing.
TEST_P(DeadRefresh, ForgetsTheSessionAndTellsTheListeners) {
  storeSession("access-secret", "refresh-secret", 30);
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", {400, GetParam().body, {}, {}});
  http.on("GET", "/rest/v1/profiles", 200, Json::array());

  ASSERT_TRUE(now(client->query(select("profiles", "id"))).ok());
  EXPECT_EQ(bearerOf(http.sent("GET", "/rest/v1/profiles").at(0)), "anon-key");
  EXPECT_FALSE(stored());
  EXPECT_FALSE(prefs.values.contains("switch2_social_auth"));
  // One entry only: loading a stored session is not reported as a change, while losing it is.
  EXPECT_EQ(userChanges, (std::vector<std::optional<AuthUser>>{std::nullopt}));
  EXPECT_FALSE(now(client->currentUser())->has_value());
  for (const auto& line : log.lines)
    EXPECT_FALSE(mentions(line, {"access-secret", "refresh-secret"})) << line;
}

// In the first case the store still holds the very token that was refused, so there is nothing
// newer to take over and the session is given up. That is the difference from the race test above,
// which gets the same answer.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DeadRefresh,
    ::testing::Values(
        DeadCase{
            "used_and_nothing_newer_stored",
            R"({"code":"refresh_token_already_used","message":"Invalid Refresh Token: Already Used"})"},
        DeadCase{
            "not_found",
            R"({"code":"refresh_token_not_found","message":"Invalid Refresh Token: Refresh Token Not Found"})"},
        DeadCase{"malformed",
                 R"({"code":"validation_failed","message":"Refresh token is not valid"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// No answer says nothing about the token, so the session must survive. The failure comes at 3540
// seconds and the retry has happened by 3570, still before the token expires at 3600.
TEST_F(BackendAuth, ARefreshWithoutAnAnswerKeepsTheSessionAndTriesAgain) {
  signIn();
  http.on("POST", "/auth/v1/token?grant_type=refresh_token",
          {0, {}, {}, std::string("Host unreachable")});
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));
  clock.advance(3600s - 60s);
  EXPECT_EQ(stored()->refreshToken, "refresh-1");
  EXPECT_TRUE(log.contains("backend: session refresh failed (status 0)"));
  clock.advance(30s);
  EXPECT_EQ(stored()->refreshToken, "refresh-2");
  EXPECT_TRUE(userChanges.size() == 1u) << "only the sign-in";
}

// Regression: a token that expires at once made the refresh delay 0, and the client
// refreshed in a loop with a secret-store write each round.
TEST_F(BackendAuth, ATokenThatExpiresAtOnceIsNotRefreshedInALoop) {
  const char* refreshPath = "/auth/v1/token?grant_type=refresh_token";
  // Zero expires on arrival and -5 lies already in the past; neither may turn into a refresh delay
  // that fires again and again.
  for (const int expiresIn : {0, -5}) {
    http.on("POST", refreshPath, 200, sessionBody("access-0", "refresh-0", expiresIn));
    http.on("POST", "/auth/v1/token?grant_type=password", 200,
            sessionBody("access-1", "refresh-1", expiresIn));
    ASSERT_TRUE(runToCompletion(clock, client->signInWithPassword("u1@x", "pw")).ok());
    // Requests pile up over both rounds of the outer loop, so only the difference from this count
    // belongs to the current lifetime.
    const std::size_t before = http.sent("POST", refreshPath).size();
    http.on("GET", "/rest/v1/profiles", 200, Json::array());
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(runToCompletion(clock, client->query(community::select("profiles", "id"))).ok());
      clock.advance(1s);
    }
    // Ten queries, a second apart, all find an expired token. Without the minimum gap each could
    // bring a refresh; with it two at most are allowed, and one more once another full gap has
    // passed.
    EXPECT_LE(http.sent("POST", refreshPath).size() - before, 2u) << expiresIn;
    clock.advance(community::AuthClient::MIN_REFRESH_GAP);
    EXPECT_LE(http.sent("POST", refreshPath).size() - before, 3u) << expiresIn;
  }
}

// By the clock this token is still good for an hour, so it is the 401 that sets off the refresh,
// not the timer. The caller sees only the rows of the second try.
TEST_F(BackendAuth, AnExpiredTokenIsRefreshedAndTheRequestSentOnceMore) {
  signIn("access-1", "refresh-1");
  http.on(
      "GET", "/rest/v1/profiles",
      {401, R"({"code":"PGRST303","details":null,"hint":null,"message":"JWT expired"})", {}, {}});
  http.on("GET", "/rest/v1/profiles", 200, Json::array({{{"id", "u1"}}}));
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));

  const auto rows = now(client->query(select("profiles", "id")));
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(*rows, Json::array({{{"id", "u1"}}}));
  const auto gets = http.sent("GET", "/rest/v1/profiles");
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_EQ(bearerOf(gets[0]), "access-1");
  EXPECT_EQ(bearerOf(gets[1]), "access-2");
  EXPECT_EQ(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").size(), 1u);
}

// The same 401 meets both sends. The second is handed back with its code, so a service that
// refuses even fresh tokens costs two sends per call and no endless loop.
TEST_F(BackendAuth, ASecondRefusalIsReturnedWithoutAThirdTry) {
  signIn();
  http.on("POST", "/rest/v1/rpc/my_friend_code",
          {401, R"({"code":"PGRST301","details":null,"hint":null,"message":"JWSError"})", {}, {}});
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));
  const auto code = now(client->rpc("my_friend_code", Json::object()));
  ASSERT_FALSE(code.ok());
  EXPECT_EQ(code.error().code, "PGRST301");
  EXPECT_EQ(http.sent("POST", "/rest/v1/rpc/my_friend_code").size(), 2u);
}

TEST_F(BackendAuth, SignOutForgetsTheSessionEvenWhenTheServiceCannotBeReached) {
  signIn("access-1", "refresh-1");
  http.on("POST", "/auth/v1/logout", {0, {}, {}, std::string("Host unreachable")});
  EXPECT_TRUE(now(client->signOut()).ok());

  const auto logout = http.sent("POST", "/auth/v1/logout");
  ASSERT_EQ(logout.size(), 1u);
  // The local scope ends this session only and leaves the user's sessions on other devices alone.
  EXPECT_EQ(http.pathOf(logout[0]), "/auth/v1/logout?scope=local");
  // The logout needs the user's own token, so the session may be forgotten only after the request
  // has been built with it.
  EXPECT_EQ(bearerOf(logout[0]), "access-1");
  EXPECT_TRUE(secrets.values.empty());
  EXPECT_TRUE(prefs.values.empty());
  ASSERT_EQ(userChanges.size(), 2u);
  EXPECT_EQ(userChanges.back(), std::nullopt);
  const auto before = http.requests.size();
  EXPECT_FALSE(now(client->currentUser())->has_value());
  // Two hours go past the 3540 second mark, where a refresh timer left over from the sign-in would
  // send a request.
  clock.advance(2h);
  EXPECT_EQ(http.requests.size(), before) << "no refresh of a forgotten session";
}

// A locked keyring whose unlock prompt was cancelled: the stored session is neither read as
// absent nor written over, and background calls do not raise the prompt again.
TEST_F(BackendAuth, AStoredSessionTheSecretStoreDoesNotAnswerForIsAnErrorUntilReadOrSignedOut) {
  storeSession("access-1", "refresh-1", 1800);
  const std::string kept = secrets.values[community::SESSION_SECRET_KEY];
  secrets.refuseReads = true;
  // These answers would let a sign-up or sign-in succeed as u2 and replace the session of u1. They
  // are scripted so that a client which went ahead would be caught by the checks below.
  http.on("POST", "/auth/v1/signup", 200, sessionBody("access-new", "refresh-new", 3600, "u2"));
  http.on("POST", "/auth/v1/token?grant_type=password", 200,
          sessionBody("access-new", "refresh-new", 3600, "u2"));
  http.on("GET", "/rest/v1/profiles", 200, Json::array());

  // This first call asks the store and is refused. The calls after it fail on that remembered
  // refusal, which is why the read count below stays at one.
  const auto user = now(client->currentUser());
  ASSERT_FALSE(user.ok());
  EXPECT_EQ(community::describeError(user.error()),
            "The system's secret store didn't answer. Unlock it and try again.");
  const auto signedUp = now(client->signUp("u2@x", "pw-2"));
  ASSERT_FALSE(signedUp.ok());
  EXPECT_EQ(signedUp.error().message, community::SECRET_STORE_SILENT);
  EXPECT_FALSE(now(client->signInWithPassword("u2@x", "pw-2")).ok());
  EXPECT_FALSE(now(client->query(select("profiles", "id"))).ok());
  EXPECT_FALSE(now(client->fetchUser()).ok());
  EXPECT_TRUE(http.requests.empty()) << "nothing is sent, least of all anonymously";
  EXPECT_EQ(secrets.values[community::SESSION_SECRET_KEY], kept);
  EXPECT_EQ(prefs.values[community::SESSION_MARKER_KEY], "1");
  EXPECT_EQ(secrets.reads, 1) << "only the user's asking reads again";

  // Allows the store to be asked again, as when the user retries: the count goes from one to two
  // although the store is still locked.
  client->rereadStoredSession();
  EXPECT_FALSE(now(client->currentUser()).ok()) << "still locked";
  EXPECT_EQ(secrets.reads, 2);
  secrets.refuseReads = false;
  client->rereadStoredSession();
  const auto unlocked = now(client->currentUser());
  ASSERT_TRUE(unlocked.ok());
  ASSERT_TRUE(unlocked->has_value());
  EXPECT_EQ((*unlocked)->id, "u1");

  // Signing out on purpose lets go of a session that could not be read; then a new one may come.
  auto other = make();
  // The first client now holds u1 in memory, so a fresh one is needed to meet the locked store
  // again.
  secrets.refuseReads = true;
  EXPECT_FALSE(now(other->currentUser()).ok());
  EXPECT_TRUE(now(other->signOut()).ok());
  // Reads are still refused from here on. The calls below can succeed only because, with the
  // marker gone, the client no longer needs to ask the store.
  EXPECT_FALSE(prefs.values.contains(community::SESSION_MARKER_KEY));
  EXPECT_FALSE(now(other->currentUser())->has_value());
  ASSERT_TRUE(now(other->signUp("u2@x", "pw-2")).ok());
  EXPECT_EQ(bearerOf(http.requests.back()), "anon-key");
}

// Waiters of a refresh that ends by an exception get an error, not a wait for good, and the
// next refresh runs.
TEST_F(BackendAuth, ARefreshThatEndsByAnExceptionFailsItsWaitersAndTheNextOneRuns) {
  signIn("access-1", "refresh-1");
  const Json expired = {{"code", "PGRST303"}, {"message", "JWT expired"}};
  http.on("GET", "/rest/v1/profiles", 401, expired);
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-2", "refresh-2"));
  http.on("POST", "/auth/v1/token?grant_type=refresh_token", 200,
          sessionBody("access-3", "refresh-3"));
  // Saving the new tokens now throws in the middle of the refresh, after the service has already
  // answered it.
  secrets.throwOnWrite = true;
  auto first = client->query(select("profiles", "id"));
  auto second = client->query(select("profiles", "id"));
  ::testing::internal::CaptureStderr();
  // Both queries are started by hand so that they are under way together, and done() can then show
  // for each one whether it was left waiting.
  first.start();
  second.start();
  clock.runDue();
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.done() && second.done()) << "no waiter is left hanging";
  EXPECT_FALSE(first.result().ok());
  EXPECT_FALSE(second.result().ok());
  EXPECT_EQ(http.sent("POST", "/auth/v1/token?grant_type=refresh_token").size(), 1u);

  secrets.throwOnWrite = false;
  http.on("GET", "/rest/v1/profiles", 200, Json::array());
  // With the gap waited out a new refresh is permitted, so a client still stuck behind the failed
  // one would show it in the next query.
  clock.advance(community::AuthClient::MIN_REFRESH_GAP);
  ASSERT_TRUE(now(client->query(select("profiles", "id"))).ok());
}

// A backend that rejects its own new tokens: the refresh after a rejection keeps the same
// minimum gap as the others, so requests do not each bring a refresh.
TEST_F(BackendAuth, ATokenRejectedRightAfterARefreshIsNotRefreshedAgainBeforeTheGap) {
  signIn("access-1", "refresh-1");
  const char* refreshPath = "/auth/v1/token?grant_type=refresh_token";
  http.on("GET", "/rest/v1/profiles", 401, Json{{"code", "PGRST301"}, {"message", "JWSError"}});
  http.on("POST", refreshPath, 200, sessionBody("access-2", "refresh-2"));
  // The first query is refused, refreshes, is refused again and fails. The nine after it fail
  // without a refresh of their own, as the gap since the first has not passed.
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(now(client->query(select("profiles", "id"))).ok());
    clock.advance(1s);
  }
  EXPECT_EQ(http.sent("POST", refreshPath).size(), 1u);
  clock.advance(community::AuthClient::MIN_REFRESH_GAP);
  EXPECT_FALSE(now(client->query(select("profiles", "id"))).ok());
  EXPECT_EQ(http.sent("POST", refreshPath).size(), 2u);
}

// Unlike currentUser, this asks the service. A session it no longer knows is not an error for the
// caller: the result is a success without a user, and the stored copy goes as well.
TEST_F(BackendAuth, FetchUserForgetsASessionTheServiceNoLongerKnows) {
  signIn();
  http.on("GET", "/auth/v1/user", 403,
          Json{{"code", "session_not_found"},
               {"message", "Session from session_id claim in JWT does not exist"}});
  const auto user = now(client->fetchUser());
  ASSERT_TRUE(user.ok());
  EXPECT_FALSE(user->has_value());
  EXPECT_FALSE(stored());
}

TEST_F(BackendAuth, WithoutTheAnonymousKeyEveryCallFailsAndNothingIsSent) {
  settings.anonKey = "";
  // Built after the key was emptied, since the fixture's own client was made with the key in
  // place.
  auto bare = make();
  EXPECT_FALSE(bare->configured());
  EXPECT_EQ(now(bare->signUp("a@b", "pw")).error().message, "Not configured");
  EXPECT_EQ(now(bare->signInWithPassword("a@b", "pw")).error().message, "Not configured");
  // Even the question of who is signed in fails here, so a missing setup is not mistaken for being
  // signed out.
  EXPECT_EQ(now(bare->currentUser()).error().message, "Not configured");
  EXPECT_EQ(now(bare->query(select("profiles", "id"))).error().message, "Not configured");
  EXPECT_EQ(now(bare->rpc("my_friend_code", Json())).error().message, "Not configured");
  EXPECT_EQ(now(bare->invokeFunction("GET", "rig-api/v1/state", Json())).error().message,
            "Not configured");
  // Creating the channel is allowed without a key; the error comes from subscribing, before a
  // socket is opened.
  auto channel = bare->channel({"remote-u1", false, "", "", {}});
  EXPECT_EQ(now(channel->subscribe()).error().message, "Not configured");
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(sockets.opens, 0);
}

// Regression: plain http was accepted for any host, so the recovery code and tokens could
// cross the network in clear.
TEST_F(BackendAuth, PlainHttpIsAcceptedOnlyOnThisComputer) {
  struct Case {
    const char* url;
    bool accepted;
  };
  // The whole host decides, not how the address begins: a loopback name followed by more labels is
  // another host, and text before an @ is user info. All of the 127 block counts as this computer,
  // a private network address does not, and the scheme is matched without regard to case.
  for (const Case& c :
       {Case{"https://p.supabase.co", true}, Case{"HTTPS://P.supabase.co/", true},
        Case{"http://127.0.0.1:54321", true}, Case{"http://localhost:54321/", true},
        Case{"http://[::1]:54321", true}, Case{"http://127.8.0.1", true},
        Case{"http://backend.example.com", false}, Case{"http://127.0.0.1.evil.example", false},
        Case{"http://localhost.example.com", false},
        Case{"http://127.0.0.1@backend.example.com", false}, Case{"http://10.0.0.5:54321", false},
        Case{"ftp://127.0.0.1", false}}) {
    EXPECT_EQ(community::isHttpsOrLoopbackUrl(c.url), c.accepted) << c.url;
  }
  settings.baseUrl = "http://backend.example.com";
  auto plain = make();
  // The anonymous key is still set, so this message comes from the address check and not from the
  // missing setup tested above.
  const std::string refused =
      "The backend address must start with https:// (plain http:// only on this computer).";
  EXPECT_EQ(now(plain->signUp("a@b", "pw")).error().message, refused);
  EXPECT_EQ(now(plain->query(select("profiles", "id"))).error().message, refused);
  auto channel = plain->channel({"remote-u1", false, "", "", {}});
  EXPECT_EQ(now(channel->subscribe()).error().message, refused);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_EQ(sockets.opens, 0);
}

TEST_F(BackendAuth, EdgeFunctionsAnswerStatusAndBody) {
  signIn();
  http.on("POST", "/functions/v1/rig-api/v1/command", 429,
          Json{{"error", "rate_limited"}, {"message", "Daily limit reached."}});
  const auto answer =
      now(client->invokeFunction("POST", "rig-api/v1/command", Json{{"action", "status"}}));
  // For functions ok() means only that an answer came. Where a refused table query is an error, a
  // 429 here is a success, so callers must look at status themselves and can read the reason from
  // the body.
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer->status, 429);
  EXPECT_EQ(answer->body["error"], "rate_limited");
  const auto sent = http.sent("POST", "/functions/v1/rig-api/v1/command").at(0);
  EXPECT_EQ(bearerOf(sent), "access-1");
  EXPECT_EQ(sent.body, R"({"action":"status"})");
}

}  // namespace
}  // namespace trovik::testing
