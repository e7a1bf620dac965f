#pragma once

#include <memory>
#include <optional>
#include <string>

#include "community/auth_client.h"
#include "community/backend.h"
#include "community/backend_settings.h"
#include "community/realtime_client.h"
#include "community/session_vault.h"
#include "core/clock.h"
#include "core/http_transport.h"
#include "core/log.h"
#include "core/preference_store.h"
#include "core/secret_store.h"
#include "core/websocket_transport.h"

namespace trovik::community {

// What an edge function answered: its status and its body as JSON (a body that is not JSON
// comes as one string, an empty one as null).
struct FunctionAnswer {
  int status = 0;
  Json body;
};

// The backend client over the host's transports: auth with the session in the secret store,
// REST tables and RPCs (a request refused for an expired token is sent once more after a
// refresh), realtime channels and edge functions. Without an anonymous key every call fails
// with "Not configured", and with a plain-http address of another computer every call fails
// too; nothing is sent then.
class BackendClient final : public Backend {
 public:
  BackendClient(Clock& clock, HttpTransport& http, WebSocketTransport& sockets,
                SecretStore& secrets, PreferenceStore& prefs, Logger& log,
                BackendSettings settings);
  ~BackendClient() override;

  bool configured() const override { return !settings_.anonKey.empty(); }
  std::string baseUrl() const override { return settings_.baseUrl; }
  const BackendSettings& settings() const { return settings_; }

  Task<BackendResult<AuthAnswer>> signUp(std::string email, std::string password) override;
  Task<BackendResult<AuthAnswer>> signInWithPassword(std::string email,
                                                     std::string password) override;
  Task<BackendResult<std::optional<AuthUser>>> currentUser() override;
  void rereadStoredSession() override { auth_.rereadStoredSession(); }
  Task<BackendResult<void>> signOut() override;
  Subscription onUserChanged(std::function<void(const std::optional<AuthUser>&)> fn) override;

  Task<BackendResult<Json>> query(TableQuery query) override;
  Task<BackendResult<Json>> rpc(std::string function, Json params) override;

  std::unique_ptr<RealtimeChannel> channel(ChannelSpec spec) override;

  // The user as the authentication service sees the session now (GET /auth/v1/user); a
  // session it no longer knows is forgotten and gives none.
  Task<BackendResult<std::optional<AuthUser>>> fetchUser();
  // Calls an edge function: `path` is "<name>" or "<name>/<rest>" under /functions/v1/, with
  // the session's token (or the anonymous key). A body that is null is not sent.
  Task<BackendResult<FunctionAnswer>> invokeFunction(std::string method, std::string path,
                                                     Json body);

 private:
  // Why nothing may be sent (no anonymous key, an address not accepted), if so.
  std::optional<BackendError> refusal() const;
  // Sends a REST request built for a bearer; on a refused token, once more after a refresh.
  template <typename Build>
  Task<BackendResult<HttpResponse>> sendAuthorised(Build build);

  BackendSettings settings_;
  HttpTransport& http_;
  Logger& log_;
  SessionVault vault_;
  AuthClient auth_;
  RealtimeClient realtime_;
  Subscription tokenPush_;
};

}  // namespace trovik::community
