/*
 * Calls that may send something ask refusal() first, so an unconfigured client or an address not
 * accepted ends in an error before auth_ or the transports are touched. Accounts then go to auth_
 * and channels to realtime_, while tables, RPCs and edge functions pass a request builder to
 * sendAuthorised, which supplies the bearer and may build the request twice. Token changes flow
 * from auth_ to realtime_ through tokenPush_.
 */
#include "community/backend_client.h"

#include "community/backend_error.h"
#include "community/backend_http.h"
#include "community/realtime_messages.h"
#include "community/rest_request.h"
#include "community/send_request.h"

namespace trovik::community {

namespace {

// A channel of a client that sends nothing (no anonymous key, or an address not accepted):
// it never joins.
class UnconfiguredChannel final : public RealtimeChannel {
 public:
  explicit UnconfiguredChannel(BackendError error) : error_(std::move(error)) {}
  Task<BackendResult<void>> subscribe() override { co_return fail(error_); }
  BackendResult<void> broadcast(std::string, Json) override { return fail(error_); }

 private:
  BackendError error_;
};

// Keeps the status whatever it is, so an edge function's own 4xx or 5xx reaches the caller as an
// answer, not as a BackendError.
FunctionAnswer functionAnswer(const HttpResponse& response) {
  FunctionAnswer answer{response.status, Json()};
  if (response.body.find_first_not_of(" \t\r\n") == std::string::npos) return answer;
  answer.body = Json::parse(response.body, nullptr, false);
  // With exceptions off, a failed parse gives a discarded value, which the raw text replaces:
  // status 500 with the body oops becomes {500, "oops"}.
  if (answer.body.is_discarded()) answer.body = response.body;
  return answer;
}

}  // namespace

// Members are initialised in the header's order, not this list's: settings_ and vault_ must stay
// declared before auth_, and auth_ before realtime_, whose bearer callback uses it. The callbacks
// capture this, so the client must stay at one address.
BackendClient::BackendClient(Clock& clock, HttpTransport& http, WebSocketTransport& sockets,
                             SecretStore& secrets, PreferenceStore& prefs, Logger& log,
                             BackendSettings settings)
    : settings_(std::move(settings)),
      http_(http),
      log_(log),
      vault_(secrets, prefs, log),
      auth_(clock, http, vault_, log, settings_),
      realtime_(clock, sockets, log, realtimeSocketUrl(settings_),
                [this] { return auth_.bearer(); }) {
  // Declared last, so it is destroyed first, before the realtime_ its callback uses.
  tokenPush_ =
      auth_.onTokenChanged([this](const std::string& token) { realtime_.pushToken(token); });
}

BackendClient::~BackendClient() = default;

// A missing key is reported before a bad address, so a client with both problems says "Not
// configured".
std::optional<BackendError> BackendClient::refusal() const {
  if (!configured()) return notConfiguredError();
  if (!isHttpsOrLoopbackUrl(settings_.baseUrl)) return insecureBackendError();
  return std::nullopt;
}

Task<BackendResult<AuthAnswer>> BackendClient::signUp(std::string email, std::string password) {
  if (auto refused = refusal()) co_return fail(*refused);
  auto answer = co_await auth_.signUp(std::move(email), std::move(password));
  co_return answer;
}

Task<BackendResult<AuthAnswer>> BackendClient::signInWithPassword(std::string email,
                                                                  std::string password) {
  if (auto refused = refusal()) co_return fail(*refused);
  auto answer = co_await auth_.signIn(std::move(email), std::move(password));
  co_return answer;
}

Task<BackendResult<std::optional<AuthUser>>> BackendClient::currentUser() {
  if (auto refused = refusal()) co_return fail(*refused);
  BackendResult<std::optional<AuthUser>> user = co_await auth_.user();
  co_return user;
}

// Once past the refusal check the result is success; nothing from auth_.signOut() is passed on.
Task<BackendResult<void>> BackendClient::signOut() {
  if (auto refused = refusal()) co_return fail(*refused);
  co_await auth_.signOut();
  co_return BackendResult<void>{};
}

// Not gated by refusal(), so listeners can register on an unconfigured client too.
Subscription BackendClient::onUserChanged(std::function<void(const std::optional<AuthUser>&)> fn) {
  return auth_.onUserChanged(std::move(fn));
}

Task<BackendResult<std::optional<AuthUser>>> BackendClient::fetchUser() {
  if (auto refused = refusal()) co_return fail(*refused);
  auto user = co_await auth_.fetchUser();
  co_return user;
}

// Defined here because its callers are all in this file. `build` can run twice, so it must leave
// what it captured intact and not move from it.
template <typename Build>
Task<BackendResult<HttpResponse>> BackendClient::sendAuthorised(Build build) {
  // Comes before bearer(), so a stored session that could not be read ends in an error and no
  // request is built.
  const bool readable = co_await auth_.sessionReadable();
  if (!readable) {
    BackendError error;
    error.message = SECRET_STORE_SILENT;
    co_return fail(std::move(error));
  }
  // Kept in a local because tokenAfterRejection has to be told which token was refused.
  const std::string token = co_await auth_.bearer();
  auto response = co_await sendRequest(http_, build(token));
  if (!response || response->status != 401) co_return response;
  // A 401 alone is not enough for a second try: one with a code or message that isRejectedToken
  // does not know goes back as it came.
  if (!isRejectedToken(errorFromResponse(*response))) co_return response;
  auto next = co_await auth_.tokenAfterRejection(token);
  // Without a replacement token the caller gets the first 401, with the service's own reason.
  if (!next) co_return response;
  // This answer is final even if it is another 401, so one call sends at most two requests.
  auto again = co_await sendRequest(http_, build(*next));
  co_return again;
}

Task<BackendResult<Json>> BackendClient::query(TableQuery query) {
  if (auto refused = refusal()) co_return fail(*refused);
  // Capturing by reference works because the parameter lives in this coroutine's frame, which
  // lasts until sendAuthorised has finished.
  const auto build = [this, &query](const std::string& bearer) {
    return tableRequest(settings_, bearer, query);
  };
  auto response = co_await sendAuthorised(build);
  if (!response) co_return fail(response.error());
  // The query is needed again here to read the answer, so the builder must not consume it.
  co_return tableAnswer(query, *response);
}

Task<BackendResult<Json>> BackendClient::rpc(std::string function, Json params) {
  if (auto refused = refusal()) co_return fail(*refused);
  const auto build = [this, &function, &params](const std::string& bearer) {
    return rpcRequest(settings_, bearer, function, params);
  };
  auto response = co_await sendAuthorised(build);
  if (!response) co_return fail(response.error());
  co_return rpcAnswer(*response);
}

Task<BackendResult<FunctionAnswer>> BackendClient::invokeFunction(std::string method,
                                                                  std::string path, Json body) {
  if (auto refused = refusal()) co_return fail(*refused);
  const auto build = [this, &method, &path, &body](const std::string& bearer) {
    HttpRequest request;
    request.method = method;
    request.url = rootUrl(settings_) + "/functions/v1/" + path;
    request.headers = projectHeaders(settings_, bearer);
    // Only null leaves out the body and its Content-Type; an empty object is still sent as {}.
    if (!body.is_null()) {
      request.headers.emplace_back("Content-Type", "application/json");
      request.body = body.dump();
    }
    return request;
  };
  auto response = co_await sendAuthorised(build);
  if (!response) co_return fail(response.error());
  co_return functionAnswer(*response);
}

std::unique_ptr<RealtimeChannel> BackendClient::channel(ChannelSpec spec) {
  // The return type has no room for an error, so the refusal travels inside a channel: callers get
  // a non-null pointer and see the reason from subscribe() or broadcast().
  if (auto refused = refusal()) return std::make_unique<UnconfiguredChannel>(*refused);
  return realtime_.channel(std::move(spec));
}

}  // namespace trovik::community
