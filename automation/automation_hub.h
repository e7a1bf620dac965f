#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "automation/automation_flags.h"
#include "automation/local_bridge.h"
#include "automation/remote_publish_gate.h"
#include "automation/rig_command_set.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/log.h"
#include "core/random_source.h"

namespace trovik::automation {

inline constexpr const char* APP_ERROR = "The app hit an error running that.";

// Remote control's transport as the hub needs it. Absent until remote control is built; the
// hub then runs the local API alone.
class RemoteChannel {
 public:
  virtual ~RemoteChannel() = default;
  virtual void publishState(bool enabled, const Json& snapshot) = 0;
};

// Runs the two automation channels: starts and stops them as their flags and the community
// switch say, executes their commands through the rig command set, publishes the status
// snapshot and raises the activity notice ("Local set profile 2 to 420°F") for 4 s.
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
  void setRemoteChannel(RemoteChannel* channel) { remote_ = channel; }
  void setNoticeListener(NoticeListener listener) { noticeListener_ = std::move(listener); }

  const std::optional<std::string>& notice() const { return notice_; }
  bool localActive() const { return localActive_; }
  bool remoteActive() const { return remoteActive_; }

  // The command handler of both channels: {ok: true, result} or {ok: false, error}.
  Task<Json> handleCommand(std::string action, Json args, std::string source);

 private:
  void evaluate();
  void startInstance();
  void stopInstance();
  void publishLocal();
  void publishLocalEvery();
  void publishRemote(bool forced);
  void testRemoteEvery();
  void setNotice(std::optional<std::string> text);
  Json snapshot();

  Clock& clock_;
  HostCommands& host_;
  PreferenceStore& prefs_;
  RandomSource& random_;
  Logger& log_;
  AutomationFlags& flags_;
  CommandContext& context_;
  RemoteChannel* remote_ = nullptr;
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
  std::unique_ptr<LocalBridge> bridge_;
  RemotePublishGate remoteGate_;
  // Commands outlive nothing: a command that finishes after the hub is gone answers without
  // touching it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trovik::automation
