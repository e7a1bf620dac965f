#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "automation/automation_flags.h"
#include "automation/local_bridge.h"
#include "automation/remote_publish_gate.h"
#include "automation/remote_service.h"
#include "automation/rig_command_set.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/log.h"
#include "core/random_source.h"

namespace trovik::automation {

inline constexpr const char* APP_ERROR = "The app hit an error running that.";

// Runs the two automation channels: starts and stops them as their flags and the community
// switch say, executes their commands through the rig command set, publishes the status
// snapshot and raises the activity notice ("Local set profile 2 to 420°F") for 4 s.
// Remote control runs only with a remote service and a signed-in user; it follows the
// user as the backend reports sign-ins and sign-outs.
class AutomationHub {
 public:
  using NoticeListener = std::function<void(const std::optional<std::string>&)>;
  static constexpr Duration NOTICE_TIME{4000};
  static constexpr Duration LOCAL_PUBLISH_EVERY{250};
  static constexpr Duration REMOTE_TEST_EVERY{1000};

  AutomationHub(Clock& clock, HostCommands& host, PreferenceStore& prefs, RandomSource& random,
                Logger& log, AutomationFlags& flags, CommandContext& context);
  AutomationHub(const AutomationHub&) = delete;
  AutomationHub& operator=(const AutomationHub&) = delete;
  ~AutomationHub();

  // Reads the flags and follows their announcements from now on.
  void start();
  // The community features switch: both channels need it on.
  void setCommunityOn(bool on);
  // Stops both channels for good as the program ends; finishes once the backend heard that
  // remote control is no longer live here (when it had been told it was).
  Task<void> shutdown();
  // The user is about to sign out: remote control ends now and the backend hears "not live"
  // while the session still lets it say so. It starts again with the next signed-in user.
  Task<void> endRemoteBeforeSignOut();
  // Remote control's service; without one the hub runs the local API alone.
  void setRemoteService(RemoteService* service);
  void setNoticeListener(NoticeListener listener) { noticeListener_ = std::move(listener); }

  const std::optional<std::string>& notice() const { return notice_; }
  bool localActive() const { return localActive_; }
  bool remoteActive() const { return remoteActive_; }

  // The command handler of every channel: {ok: true, result} or {ok: false, error}.
  Task<Json> handleCommand(std::string action, Json args, std::string source);
  // The status snapshot of the rig as it stands (what every channel publishes).
  Json statusSnapshot();

 private:
  void evaluate();
  void startInstance();
  void stopInstance();
  void publishLocal();
  void publishLocalEvery();
  struct RemoteRun;
  void startRemote();
  void stopRemote();
  bool endRemoteRun();
  Task<void> startRemoteLogged(RemoteRun& run);
  Task<Result<void>> runRemote(RemoteRun& run);
  Task<Json> runRemoteRow(Json row);
  void publishRemote(bool forced);
  void broadcastState(const Json& snapshot);
  void testRemoteEvery();
  void setNotice(std::optional<std::string> text);

  Clock& clock_;
  HostCommands& host_;
  PreferenceStore& prefs_;
  RandomSource& random_;
  Logger& log_;
  AutomationFlags& flags_;
  CommandContext& context_;
  RemoteService* remote_ = nullptr;
  NoticeListener noticeListener_;

  bool started_ = false;
  bool communityOn_ = false;
  bool localActive_ = false;
  bool remoteActive_ = false;
  std::optional<std::string> notice_;
  Subscription flagsSubscription_;
  Timer noticeTimer_;
  Timer localTimer_;
  Timer remoteTimer_;
  Timer userTimer_;
  Subscription userSubscription_;
  std::unique_ptr<LocalBridge> bridge_;
  std::unique_ptr<RemoteRun> remoteRun_;
  // Commands outlive nothing: a command that finishes after the hub is gone answers without
  // touching it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trovik::automation
