/*
 * Relays local API commands between the host and a handler. start() launches a coroutine that
 * hands the host a stored token and then subscribes; each event payload is run through the
 * handler, and its answer is sent back under the same id. stop() drops both that coroutine and the
 * subscription. Reading the call count and publishing state are free functions that work without a
 * bridge object.
 */
#include "automation/local_bridge.h"

#include <array>

#include "automation/local_api_commands.h"
#include "core/civil_time.h"

namespace trovik::automation {

std::string generateLocalToken(RandomSource& random) {
  std::array<std::uint8_t, 24> bytes{};
  random.fill(bytes);
  std::string token = "ltv_";
  // The remainder picks the symbol: with 57 symbols, byte 60 gives index 3, which is "D".
  for (std::uint8_t b : bytes) token += LOCAL_TOKEN_ALPHABET[b % LOCAL_TOKEN_ALPHABET.size()];
  return token;
}

std::string getLocalToken(PreferenceStore& prefs, RandomSource& random) {
  if (auto stored = prefs.get(LOCAL_TOKEN_KEY); stored && !stored->empty()) return *stored;
  std::string token = generateLocalToken(random);
  prefs.set(LOCAL_TOKEN_KEY, token);
  return token;
}

Task<std::uint64_t> readLocalCallCount(HostCommands& host) {
  CommandResult r = co_await host.invoke(local_api::CMD_CALL_COUNT, Json::object());
  // A negative, fractional or non-numeric answer reads as 0 too.
  if (!r.ok() || !r->is_number_unsigned()) co_return 0;
  co_return r->get<std::uint64_t>();
}

Task<void> publishLocalState(HostCommands& host, Clock& clock, bool enabled,
                             std::optional<Json> snapshot) {
  Json args = Json::object();
  args["enabled"] = enabled;
  args["state"] = snapshot ? std::move(*snapshot) : Json::object();
  args["updatedAt"] = isoUtc(clock.nowMs());
  (void)co_await host.invoke(local_api::CMD_PUBLISH_STATE, std::move(args));
}

LocalBridge::LocalBridge(HostCommands& host, PreferenceStore& prefs, RandomSource& random,
                         LocalCommandHandler handler)
    : host_(host), prefs_(prefs), random_(random), handler_(std::move(handler)) {}

void LocalBridge::start() {
  // Held in a member so that stop() can still reach the task while it waits on the host.
  starting_ = configureThenListen();
  starting_.start();
}

void LocalBridge::stop() {
  starting_.reset();  // a start still configuring goes no further
  subscription_.reset();
}

Task<void> LocalBridge::configureThenListen() {
  // Json built outside the co_await: g++ 12 miscompiles braced lists inside one.
  Json args = Json::object();
  args["token"] = getLocalToken(prefs_, random_);
  (void)co_await host_.invoke(local_api::CMD_CONFIGURE, std::move(args));
  // Comes after the configure call has answered, so the host has been sent the token first. The
  // callback captures this, so the subscription must not outlive the bridge; being a member, it
  // doesn't.
  subscription_ =
      host_.listen(local_api::EVENT_COMMAND, [this](const Json& payload) { onCommand(payload); });
}

namespace {

// Everything but the host is taken by value, because the coroutine is detached and may outlast the
// bridge. The host is only referenced and must outlive the command.
Task<void> runAndAnswer(HostCommands& host, LocalCommandHandler handler, std::string id,
                        std::string action, Json args) {
  Json answer;
  try {
    // An exception becomes an ordinary failed answer, so the id still gets its result.
    answer = co_await handler(std::move(action), std::move(args));
  } catch (const std::exception& e) {
    answer = Json::object();
    answer["ok"] = false;
    answer["error"] = e.what();
  }
  Json result = Json::object();
  result["id"] = std::move(id);
  result["result"] = std::move(answer);
  (void)co_await host.invoke(local_api::CMD_COMMAND_RESULT, std::move(result));
}

}  // namespace

void LocalBridge::onCommand(const Json& payload) {
  if (!payload.is_object()) return;
  const auto text = [&](const char* name) {
    auto it = payload.find(name);
    // A missing or non-string member becomes "", and the command still goes to the handler.
    return it != payload.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto args = payload.find("args");
  Json commandArgs = args == payload.end() || args->is_null() ? Json::object() : *args;
  // Each command runs on its own; the answer goes back even if the bridge stops meanwhile.
  runAndAnswer(host_, handler_, text("id"), text("action"), std::move(commandArgs)).detach();
}

}  // namespace trovik::automation
