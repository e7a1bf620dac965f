/*
 * Stands between the page's commands, the stored broker settings and the bridge that uses them. A
 * saved change is checked, stored, announced and then handed over through a callback, with the
 * password added on the way; the bridge's status comes back and is merged into the JSON the page
 * reads. Reading a password can suspend, so startup and saves share a generation counter that lets
 * only the newest handover through. The callbacks arrive through attach, and until then a save is
 * stored but configures nothing.
 */
#include "app/settings/home_assistant_pane.h"

#include "app/page_contract.h"

namespace trovik::app {
namespace {

const char* stateName(automation::HomeAssistantState state) {
  switch (state) {
    case automation::HomeAssistantState::Off:
      return "off";
    case automation::HomeAssistantState::Connecting:
      return "connecting";
    case automation::HomeAssistantState::Connected:
      return "connected";
    case automation::HomeAssistantState::Failed:
      return "failed";
  }
  // Reached only by a value outside the enum.
  return "off";
}

const char* hostKindName(BrokerHostKind kind) {
  switch (kind) {
    case BrokerHostKind::Loopback:
      return "loopback";
    case BrokerHostKind::Private:
      return "private";
    case BrokerHostKind::Public:
      return "public";
  }
  return "public";
}

}  // namespace

HomeAssistantPane::HomeAssistantPane(PreferenceStore& prefs, SecretStore& secrets, Logger& log)
    : store_(prefs, secrets, log) {}

void HomeAssistantPane::attach(Configure configure, AllowStart allowStart) {
  configure_ = std::move(configure);
  allowStart_ = std::move(allowStart);
  // Passed on before the handover is spawned, so the permission is in place when the settings
  // arrive, and passed even while the integration is off.
  if (allowStart_) allowStart_(store_.read().allowStart);
  // Off (the default) hands nothing over: the bridge stays off and sends nothing.
  if (store_.read().enabled) tasks_.spawn(handOver(++generation_, std::nullopt));
}

void HomeAssistantPane::statusChanged(const automation::HomeAssistantStatus& status) {
  // A repeated equal status stops here and does not call the listener.
  if (status_ == status) return;
  status_ = status;
  if (changed_) changed_();
}

Task<CommandResult> HomeAssistantPane::apply(BrokerSettingsChange change) {
  // Host and port are checked only when turning on, so the integration can be switched off with an
  // empty or faulty address.
  if (change.enabled) {
    if (auto problem = brokerHostProblem(change.host)) co_return fail(*problem);
    if (auto problem = brokerPortProblem(change.port)) co_return fail(*problem);
  }
  // Taken before the store write suspends: a save started meanwhile gets a higher number, and this
  // one's handover is then dropped.
  const std::uint64_t generation = ++generation_;
  // Copied because the change is moved into the store next, while the handover still needs the
  // password.
  std::optional<std::string> password = change.password;
  const bool stored = co_await store_.write(std::move(change));
  if (!stored)
    co_return fail(
        "The system's secret store did not take the password, so nothing was saved. Is it "
        "locked?");
  if (changed_) changed_();
  co_await handOver(generation, std::move(password));
  co_return toJson();
}

// This permission travels through its own callback, so changing it hands over no broker settings
// and leaves the generation alone.
Json HomeAssistantPane::allowStart(bool allowed) {
  store_.setAllowStart(allowed);
  if (allowStart_) allowStart_(allowed);
  if (changed_) changed_();
  return toJson();
}

// The stored settings with the password just saved, or else the one in the secret store.
Task<void> HomeAssistantPane::handOver(std::uint64_t generation,
                                       std::optional<std::string> password) {
  if (!configure_) co_return;
  const BrokerSettings stored = store_.read();
  automation::MqttBrokerSettings settings{.enabled = stored.enabled,
                                          .host = stored.host,
                                          .port = static_cast<std::uint16_t>(stored.port),
                                          .user = stored.user,
                                          .password = password.value_or(""),
                                          .tls = stored.tls};
  // Only a missing password leads to the secret store; an empty text counts as given and is used
  // as it is. When the integration is off, the store is not read.
  if (stored.enabled && !password) {
    std::optional<std::string> saved = co_await store_.password();
    settings.password = saved.value_or("");
  }
  // The read above may have let a newer save run. If the startup handover holds 1 and a save has
  // raised the counter to 2, the older one ends here and cannot replace the newer settings.
  if (generation != generation_) co_return;
  configure_(std::move(settings));
}

Json HomeAssistantPane::toJson() const {
  const BrokerSettings s = store_.read();
  // The page learns only whether a password is saved; the password itself is not part of this
  // object.
  return {{"enabled", s.enabled},
          {"host", s.host},
          {"port", s.port},
          {"user", s.user},
          {"passwordSaved", s.passwordSaved},
          {"tls", s.tls},
          {"allowStart", s.allowStart},
          {"status",
           {{"state", stateName(status_.state)},
            {"error", status_.error.empty() ? Json(nullptr) : Json(status_.error)}}}};
}

// The problems of an address and a port as typed, by field; {} when both are fine. The page
// asks before a Save so the sentences sit at their boxes; apply() checks again.
Json HomeAssistantPane::check(std::string_view host, std::string_view port) {
  Json problems = Json::object();
  if (auto problem = brokerHostProblem(host)) problems["host"] = *problem;
  // Text that does not parse gets the sentence for port 0. The dereference relies on
  // brokerPortProblem returning a problem for 0, so that port must stay refused.
  if (!parseBrokerPort(port)) problems["port"] = *brokerPortProblem(0);
  return problems;
}

void HomeAssistantPane::registerCommands(CommandTable& table) {
  table.add(CMD_HOME_ASSISTANT_CHECK, pageArgs(CMD_HOME_ASSISTANT_CHECK),
            [](Json args) -> Task<CommandResult> {
              co_return check(args["host"].get<std::string>(), args["port"].get<std::string>());
            });
  table.add(
      CMD_HOME_ASSISTANT_HOST_KIND, pageArgs(CMD_HOME_ASSISTANT_HOST_KIND),
      [](Json args) -> Task<CommandResult> {
        co_return Json{{"kind", hostKindName(brokerHostKind(args["host"].get<std::string>()))}};
      });
  table.add(CMD_HOME_ASSISTANT_ALLOW_START, pageArgs(CMD_HOME_ASSISTANT_ALLOW_START),
            [this](Json args) -> Task<CommandResult> {
              co_return allowStart(args["allowed"].get<bool>());
            });
  table.add(CMD_HOME_ASSISTANT_GET_STATE, pageArgs(CMD_HOME_ASSISTANT_GET_STATE),
            [this](Json) -> Task<CommandResult> { co_return toJson(); });
  table.add(CMD_HOME_ASSISTANT_APPLY, pageArgs(CMD_HOME_ASSISTANT_APPLY),
            [this](Json args) -> Task<CommandResult> {
              // A port far outside 1–65535 reads as 0, which the check refuses.
              const auto port = args["port"].get<std::int64_t>();
              // The bound matters because handOver narrows the port to 16 bits, where 70000 would
              // become 4464. A null password means none was typed, which makes handOver use the
              // saved one.
              BrokerSettingsChange change{
                  .enabled = args["enabled"].get<bool>(),
                  .host = args["host"].get<std::string>(),
                  .port = port >= 0 && port <= 65535 ? static_cast<int>(port) : 0,
                  .user = args["user"].get<std::string>(),
                  .password = args["password"].is_null()
                                  ? std::nullopt
                                  : std::optional(args["password"].get<std::string>()),
                  .tls = args["tls"].get<bool>()};
              CommandResult result = co_await apply(std::move(change));
              co_return result;
            });
}

}  // namespace trovik::app
