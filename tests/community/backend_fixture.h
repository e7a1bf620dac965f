/*
 * Gives tests a real BackendClient whose network, stores, log and time are all under their
 * control. A test scripts replies on http or puts a session into the stores, runs client calls
 * with now() or signIn(), then looks at the recorded requests, the stored session and userChanges.
 * The client made here and those from later make() calls share the same stores, so a second client
 * can stand for a restarted program.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "community/auth_session.h"
#include "community/backend_client.h"
#include "community/session_vault.h"
#include "core/virtual_clock.h"
#include "tests/community/fake_transports.h"
#include "tests/support/memory_preference_store.h"
#include "tests/support/memory_secret_store.h"
#include "tests/support/recording_logger.h"
#include "tests/support/run_task.h"

namespace trovik::testing {

// A backend client over scripted transports and in-memory stores, on the virtual clock.
class BackendFixture : public ::testing::Test {
 protected:
  static constexpr const char* BASE = "https://example.supabase.co";

  community::BackendSettings settings{BASE, "anon-key", "accounts.example"};
  VirtualClock clock;
  FakeHttpTransport http{BASE};
  FakeWebSocketTransport sockets{clock};
  MemorySecretStore secrets;
  MemoryPreferenceStore prefs;
  RecordingLogger log;
  // Members are initialized in declaration order, so the client must stay below everything make()
  // passes to it. In reverse, watching is destroyed before the vector its callback fills and
  // before the client.
  std::unique_ptr<community::BackendClient> client = make();
  std::vector<std::optional<community::AuthUser>> userChanges;
  Subscription watching = client->onUserChanged(
      [this](const std::optional<community::AuthUser>& u) { userChanges.push_back(u); });

  std::unique_ptr<community::BackendClient> make() {
    return std::make_unique<community::BackendClient>(clock, http, sockets, secrets, prefs, log,
                                                      settings);
  }

  // A session answer of the authentication service.
  static Json sessionBody(const std::string& access, const std::string& refresh,
                          int expiresIn = 3600, const std::string& userId = "u1") {
    // expires_at is the same whatever expiresIn says; a test that varies the lifetime changes
    // expires_in alone.
    return {{"access_token", access},
            {"token_type", "bearer"},
            {"expires_in", expiresIn},
            {"expires_at", 1'767'229'200},
            {"refresh_token", refresh},
            {"user", {{"id", userId}, {"email", userId + "@accounts.example"}}}};
  }

  // A session as another run of the program left it in the stores.
  void storeSession(const std::string& access, const std::string& refresh, int secondsLeft) {
    // Expiry is in whole seconds on the virtual clock, so a negative secondsLeft gives a session
    // that has already run out.
    community::AuthSession s{
        access, refresh, clock.nowMs() / 1000 + secondsLeft, {"u1", "u1@accounts.example"}};
    secrets.values[community::SESSION_SECRET_KEY] = community::storedSession(s);
    prefs.values[community::SESSION_MARKER_KEY] = "1";
  }

  void signIn(const std::string& access = "access-1", const std::string& refresh = "refresh-1") {
    // A route with a query matches that exact path, so other grant types need their own script.
    http.on("POST", "/auth/v1/token?grant_type=password", 200, sessionBody(access, refresh));
    const auto answer = runToCompletion(clock, client->signInWithPassword("u1@x", "pw-secret-1"));
    ASSERT_TRUE(answer.ok());
  }

  std::optional<community::AuthSession> stored() {
    const auto it = secrets.values.find(community::SESSION_SECRET_KEY);
    if (it == secrets.values.end()) return std::nullopt;
    return community::sessionFromStored(it->second);
  }

  static std::string bearerOf(const HttpRequest& r) {
    // The name is compared case by case, and the first seven characters are cut unchecked: "Bearer
    // access-1" gives "access-1".
    for (const auto& [k, v] : r.headers)
      if (k == "Authorization") return v.substr(std::string("Bearer ").size());
    return {};
  }

  // Runs a task that needs no time to pass (the fakes answer at once).
  template <typename T>
  T now(Task<T> task) {
    task.start();
    clock.runDue();
    if (!task.done()) {
      // ADD_FAILURE does not stop the test, and there is no result to return, so the run ends
      // here.
      ADD_FAILURE() << "the call is still waiting";
      std::abort();
    }
    return task.result();
  }
};

}  // namespace trovik::testing
