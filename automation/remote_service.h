#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "community/backend.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/log.h"
#include "core/random_source.h"

namespace trovik::automation {

// Calls of the remote API per user and UTC day, commands and state requests together.
inline constexpr int DAILY_CALL_LIMIT = 500;

// What a remote key may do, in display order.
struct RemoteKeyScope {
  std::string_view value;
  std::string_view label;
  std::string_view note;
};
inline constexpr std::array<RemoteKeyScope, 3> REMOTE_KEY_SCOPES{{
    {"read", "Read only", "Can see the rig's state. Can't change anything."},
    {"settings", "Settings",
     "Can change temps, modes, curves, lights and settings, and stop a session. Can't start "
     "one."},
    {"fire", "Settings + Fire",
     "Everything, including starting a session. Only for something you fully trust."},
}};
inline constexpr std::string_view DEFAULT_REMOTE_KEY_SCOPE = "settings";
// The scope with that value; none for an unknown one.
inline const RemoteKeyScope* findRemoteKeyScope(std::string_view value) {
  for (const auto& scope : REMOTE_KEY_SCOPES)
    if (scope.value == value) return &scope;
  return nullptr;
}

// A key just made: its id and the plain key, which is shown once and never stored.
struct CreatedKey {
  std::string id;
  std::string key;
};

// Runs one claimed command row ({id, action, args, key_name}) and answers {ok: true, result}
// or {ok: false, error}.
using RemoteCommandHandler = std::function<Task<Json>(Json row)>;

struct ListenState;

// A running listen(): the live feed and the safety poll. stop() (or destruction) ends both;
// a command already claimed still runs to its finish.
class RemoteListener {
 public:
  RemoteListener(std::shared_ptr<ListenState> state, community::Backend& backend, Clock& clock);
  RemoteListener(const RemoteListener&) = delete;
  RemoteListener& operator=(const RemoteListener&) = delete;
  ~RemoteListener();
  void stop();

 private:
  void pollEvery();

  std::shared_ptr<ListenState> state_;
  Timer poll_;
  std::unique_ptr<community::RealtimeChannel> feed_;
  Task<void> joining_;
};

// Remote control's side of the backend: keys, the command relay, usage and state publishing.
class RemoteService {
 public:
  static constexpr Duration POLL_EVERY{2500};
  // Commands older than this are left for the backend to expire rather than run late.
  static constexpr std::int64_t POLL_WINDOW_MS = 6000;
  static constexpr int POLL_LIMIT = 10;
  static constexpr std::size_t SEEN_LIMIT = 500;

  RemoteService(community::Backend& backend, Clock& clock, RandomSource& random, Logger& log);

  // The edge function's address: the base URL without a trailing "/" and
  // "/functions/v1/rig-api".
  std::string apiBase() const;
  Task<community::BackendResult<CreatedKey>> createKey(std::string name, std::string scope);
  // The keys not revoked, oldest first.
  Task<community::BackendResult<Json>> listKeys();
  Task<community::BackendResult<void>> revokeKey(std::string id);
  // The latest commands, newest first.
  Task<community::BackendResult<Json>> listActivity(int limit = 50);
  Task<community::BackendResult<void>> publishState(bool enabled, std::optional<Json> snapshot);
  // The user's broadcast channel id; "" when the backend has none.
  Task<community::BackendResult<std::string>> myChannel();
  // Today's (UTC) calls; 0 without a user or without the usage table.
  Task<community::BackendResult<std::int64_t>> remoteUsageToday();
  std::unique_ptr<RemoteListener> listen(std::string userId, RemoteCommandHandler handler);

  // The signed-in user's id; none without one or when the backend cannot say.
  Task<std::optional<std::string>> signedInUser();
  Subscription onUserChanged(std::function<void()> listener);
  // The live-state channel "rig:<channel id>", our own broadcasts not echoed back;
  // `onJoined` runs each time it is joined.
  std::unique_ptr<community::RealtimeChannel> stateChannel(const std::string& channelId,
                                                           std::function<void()> onJoined);

 private:
  community::Backend& backend_;
  Clock& clock_;
  RandomSource& random_;
  Logger& log_;
};

}  // namespace trovik::automation
