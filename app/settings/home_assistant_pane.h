#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/settings/home_assistant_settings.h"
#include "automation/home_assistant_bridge.h"
#include "core/command_table.h"
#include "core/task_set.h"

namespace trovik::app {

// Settings → "Home Assistant (MQTT)": the stored broker settings and the bridge's status, as
// the page draws them (toJson(), "home_assistant:state"), and the Save that stores settings and
// hands them, with the password from the secret store, to the bridge. The password never goes
// back to the page, only whether one is saved.
class HomeAssistantPane {
 public:
  using Configure = std::function<void(automation::MqttBrokerSettings)>;
  using AllowStart = std::function<void(bool)>;

  HomeAssistantPane(PreferenceStore& prefs, SecretStore& secrets, Logger& log);
  HomeAssistantPane(const HomeAssistantPane&) = delete;
  HomeAssistantPane& operator=(const HomeAssistantPane&) = delete;

  // The bridge's configure(): the stored settings go to it now (when on) and at every Save;
  // and its setStartAllowed(): the stored choice now and at every change.
  void attach(Configure configure, AllowStart allowStart);
  // Every change of the bridge's status.
  void statusChanged(const automation::HomeAssistantStatus& status);
  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // A Save; fails with the sentence of a bad address or port, or when the secret store
  // refused the password (then nothing is stored).
  Task<CommandResult> apply(BrokerSettingsChange change);
  // "Let Home Assistant start sessions": stored and handed to the bridge at once.
  Json allowStart(bool allowed);
  // {enabled, host, port, user, passwordSaved, tls, allowStart, status: {state, error}}.
  Json toJson() const;

  // "home_assistant_get_state", "home_assistant_check", "home_assistant_host_kind",
  // "home_assistant_allow_start" and "home_assistant_apply".
  void registerCommands(CommandTable& table);
  static Json check(std::string_view host, std::string_view port);

 private:
  Task<void> handOver(std::uint64_t generation, std::optional<std::string> password);

  BrokerSettingsStore store_;
  Configure configure_;
  AllowStart allowStart_;
  automation::HomeAssistantStatus status_;
  std::function<void()> changed_;
  // A Save or start-up that a newer one overtook while the secret store answered hands
  // nothing over.
  std::uint64_t generation_ = 0;
  TaskSet tasks_;
};

}  // namespace trovik::app
