#pragma once

#include <functional>
#include <optional>
#include <string>

#include "automation/automation_flags.h"
#include "automation/remote_service.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "core/task_set.h"

namespace trovik::app {

inline constexpr const char* REMOTE_ACK_KEY = "switch2_remote_ack";
inline constexpr const char* LOCAL_STATE_ADDRESS = "http://127.0.0.1:8787/state";
// Shown where the local API is, while another program holds its port.
inline constexpr const char* LOCAL_PORT_TAKEN =
    "Another program is using 127.0.0.1:8787; the local API is off until it is free.";
inline constexpr int REMOTE_KEY_LIMIT = 10;
inline constexpr std::size_t REMOTE_KEY_NAME_MAX = 40;

struct RemotePaneDeps {
  Clock& clock;
  HostCommands& host;  // local_call_count, local_server_status
  PreferenceStore& prefs;
  RandomSource& random;  // the local API token, made when first shown
  automation::AutomationFlags& flags;
  automation::RemoteService& remote;
};

// The remote control pane ("Advanced" tab of the profile pane): the acknowledgement, the
// two switches, the call counters, the keys and the recent commands. Everything the page
// draws is in toJson(); every change calls the change listener.
class RemotePaneModel {
 public:
  static constexpr Duration CLOUD_COUNT_EVERY{15000};
  static constexpr Duration LOCAL_COUNT_EVERY{3000};

  explicit RemotePaneModel(RemotePaneDeps deps);
  RemotePaneModel(const RemotePaneModel&) = delete;
  RemotePaneModel& operator=(const RemotePaneModel&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // Shown: loads the lists and counts calls until close().
  void open();
  void close();
  // Loads keys and recent commands again.
  Task<void> refresh();
  void setAck(bool on);
  void setCloud(bool on);
  void setLocal(bool on);
  // "Make key"; false when the key could not be made (the error line says why, or the
  // button was not to be pressed: no acknowledgement, busy, no name, or 10 keys).
  Task<bool> createKey(std::string name, std::string scope);
  Task<void> revokeKey(std::string id);
  void forgetFreshKey();

  Json toJson() const;

 private:
  Task<void> load();
  Task<void> countCloud(int run);
  Task<void> countLocal(int run);
  Task<void> checkLocalPort(int run);
  void restartCloudCount();
  void restartLocalCount();
  void onFlags();
  bool acknowledged() const;
  bool begin();
  void end(std::optional<std::string> error);
  void notifyChanged();

  RemotePaneDeps d_;
  std::function<void()> changed_;
  Subscription flagsSubscription_;
  Subscription userSubscription_;
  Timer cloudTimer_;
  Timer localTimer_;
  bool open_ = false;
  bool cloud_;
  bool local_;
  // Each close of the pane and each change of user; a key made before one is not shown.
  int showing_ = 0;
  // Each (re)start of a counter; answers of an older one are dropped.
  int cloudRun_ = 0;
  int localRun_ = 0;
  std::optional<std::int64_t> cloudCalls_;
  std::uint64_t localCalls_ = 0;
  bool localPortTaken_ = false;
  Json keys_ = Json::array();
  Json activity_ = Json::array();
  bool loading_ = true;
  bool busy_ = false;
  std::optional<std::string> error_;
  std::optional<std::pair<std::string, std::string>> fresh_;  // name, key
  std::optional<std::string> apiBase_;
  TaskSet tasks_;
};

}  // namespace trovik::app
