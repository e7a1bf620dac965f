#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/host_commands.h"
#include "core/preference_store.h"
#include "core/random_source.h"

namespace trovik::automation {

// Capitals without I and O, small letters without l, digits 2–9.
inline constexpr std::string_view LOCAL_TOKEN_ALPHABET =
    "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
inline constexpr const char* LOCAL_TOKEN_KEY = "local_api_token";

// "ltv_" and 24 symbols, one random byte each.
std::string generateLocalToken(RandomSource& random);
// The stored token; made and stored once when none (or an empty one) is stored.
std::string getLocalToken(PreferenceStore& prefs, RandomSource& random);
// The server's call count; 0 when the host does not answer.
Task<std::uint64_t> readLocalCallCount(HostCommands& host);
// Publishes the snapshot (an empty object when none) stamped with the current UTC time.
// Failures are ignored.
Task<void> publishLocalState(HostCommands& host, Clock& clock, bool enabled,
                             std::optional<Json> snapshot);

// Runs one command from the local API and gives its answer ({ok, result} or {ok, error}).
using LocalCommandHandler = std::function<Task<Json>(std::string action, Json args)>;

// Carries commands from the local control server to a handler and the answers back.
// start() hands the server the token and subscribes to "local:command"; stop() (or
// destruction) ends the subscription. The token stays with the server.
class LocalBridge {
 public:
  LocalBridge(HostCommands& host, PreferenceStore& prefs, RandomSource& random,
              LocalCommandHandler handler);
  LocalBridge(const LocalBridge&) = delete;
  LocalBridge& operator=(const LocalBridge&) = delete;

  void start();
  void stop();

 private:
  Task<void> configureThenListen();
  void onCommand(const Json& payload);

  HostCommands& host_;
  PreferenceStore& prefs_;
  RandomSource& random_;
  LocalCommandHandler handler_;
  Subscription subscription_;
  Task<void> starting_;
};

}  // namespace trovik::automation
