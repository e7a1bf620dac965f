#include "automation/automation_hub.h"

#include "automation/activity.h"
#include "core/civil_time.h"

namespace trovik::automation {
namespace {

Json failure(std::string text) {
  Json answer = Json::object();
  answer["ok"] = false;
  answer["error"] = std::move(text);
  return answer;
}

Task<Json> answerGone() {
  co_return failure(APP_ERROR);
}

Task<void> ignoreOutcome(Task<community::BackendResult<void>> call) {
  (void)co_await call;
}

}  // namespace

// One run of the remote half: from the start for a user to the stop.
struct AutomationHub::RemoteRun {
  std::optional<std::string> user;
  RemotePublishGate gate;
  std::unique_ptr<RemoteListener> listener;
  std::unique_ptr<community::RealtimeChannel> channel;
  bool joined = false;
  // Destroyed with the run, so a start still waiting goes no further.
  Task<void> starting;
};

AutomationHub::AutomationHub(Clock& clock, HostCommands& host, PreferenceStore& prefs,
                             RandomSource& random, Logger& log, AutomationFlags& flags,
                             CommandContext& context)
    : clock_(clock),
      host_(host),
      prefs_(prefs),
      random_(random),
      log_(log),
      flags_(flags),
      context_(context),
      noticeTimer_(clock),
      localTimer_(clock),
      remoteTimer_(clock),
      userTimer_(clock) {}

AutomationHub::~AutomationHub() {
  *alive_ = false;
  flagsSubscription_.reset();
  userSubscription_.reset();
  stopInstance();
}

void AutomationHub::setRemoteService(RemoteService* service) {
  remote_ = service;
  userSubscription_.reset();
  if (remote_ == nullptr) return;
  // The backend may report a user change from inside a call the remote half is waiting on;
  // restarting on the next loop turn never destroys that waiting start from within.
  userSubscription_ = remote_->onUserChanged([this] {
    userTimer_.start(Duration{0}, [this] {
      if (!remoteActive_) return;
      stopRemote();
      startRemote();
    });
  });
}

void AutomationHub::start() {
  if (started_) return;
  started_ = true;
  flagsSubscription_ = flags_.onChanged([this] { evaluate(); });
  evaluate();
}

void AutomationHub::setCommunityOn(bool on) {
  communityOn_ = on;
  if (started_) evaluate();
}

// Restarts the running instance only when one of the two active values changes.
void AutomationHub::evaluate() {
  const bool remote = communityOn_ && flags_.readRemoteEnabled();
  const bool local = communityOn_ && flags_.readLocalEnabled();
  if (remote == remoteActive_ && local == localActive_) return;
  stopInstance();
  remoteActive_ = remote;
  localActive_ = local;
  if (remote || local) startInstance();
}

void AutomationHub::startInstance() {
  if (localActive_) {
    publishLocalEvery();
    bridge_ = std::make_unique<LocalBridge>(
        host_, prefs_, random_, [this](std::string action, Json args) {
          return handleCommand(std::move(action), std::move(args), "Local");
        });
    bridge_->start();
  }
  if (remoteActive_) startRemote();
}

void AutomationHub::stopInstance() {
  if (bridge_) bridge_->stop();
  bridge_.reset();
  localTimer_.cancel();
  noticeTimer_.cancel();
  setNotice(std::nullopt);
  stopRemote();
  if (localActive_) publishLocalState(host_, clock_, false, Json::object()).detach();
  remoteActive_ = false;
  localActive_ = false;
}

Json AutomationHub::statusSnapshot() {
  return buildStatusSnapshot(context_.state(), context_.stealth(), context_.holdDurations(),
                             context_.profileNames());
}

void AutomationHub::publishLocal() {
  publishLocalState(host_, clock_, true, statusSnapshot()).detach();
}

void AutomationHub::publishLocalEvery() {
  publishLocal();
  localTimer_.start(LOCAL_PUBLISH_EVERY, [this] { publishLocalEvery(); });
}

void AutomationHub::startRemote() {
  if (remote_ == nullptr) return;
  remoteRun_ = std::make_unique<RemoteRun>();
  remoteRun_->starting = startRemoteLogged(*remoteRun_);
  remoteRun_->starting.start();
}

// A start that ends by an exception (an answer read without checking its shape) is logged
// and goes no further.
Task<void> AutomationHub::startRemoteLogged(RemoteRun& run) {
  const Result<void> started = co_await runRemote(run);
  if (!started.ok()) log_.log("remote control didn't start: " + started.error());
}

// Without a user nothing runs. With one: the command relay, a publication at once and the
// 1 s test; then the broadcast channel, which gets the current state as soon as it is
// joined (publishing does not wait for it).
Task<Result<void>> AutomationHub::runRemote(RemoteRun& run) {
  std::optional<std::string> user = co_await remote_->signedInUser();
  if (!user) co_return Result<void>{};
  run.user = user;
  run.listener =
      remote_->listen(*user, [this, alive = std::weak_ptr<bool>(alive_)](Json row) -> Task<Json> {
        if (alive.expired()) return answerGone();
        return runRemoteRow(std::move(row));
      });
  publishRemote(true);
  remoteTimer_.start(REMOTE_TEST_EVERY, [this] { testRemoteEvery(); });
  community::BackendResult<std::string> channelId = co_await remote_->myChannel();
  if (!channelId.ok() || channelId->empty()) co_return Result<void>{};
  // The channel stays when a join fails: the client tries again, and each join sends the
  // current state at once.
  run.channel = remote_->stateChannel(*channelId, [this, &run] {
    run.joined = true;
    broadcastState(statusSnapshot());
  });
  community::BackendResult<void> joined = co_await run.channel->subscribe();
  if (!joined.ok()) log_.log("broadcast channel didn't start: " + joined.error().message);
  co_return Result<void>{};
}

Task<Json> AutomationHub::runRemoteRow(Json row) {
  const std::string action =
      row.value("action", Json()).is_string() ? row["action"].get<std::string>() : std::string();
  const Json keyName = row.value("key_name", Json());
  std::string source = keyName.is_string() ? keyName.get<std::string>() : std::string();
  Json args = row.value("args", Json());
  Json answer = co_await handleCommand(action, std::move(args), std::move(source));
  co_return answer;
}

// Ends the remote run; true when it had a user to publish for, so the backend should hear
// "not live".
bool AutomationHub::endRemoteRun() {
  remoteTimer_.cancel();
  if (!remoteRun_) return false;
  const bool published = remoteRun_->user.has_value();
  remoteRun_.reset();
  return published;
}

void AutomationHub::stopRemote() {
  if (endRemoteRun()) ignoreOutcome(remote_->publishState(false, Json::object())).detach();
}

Task<void> AutomationHub::shutdown() {
  const bool notLive = endRemoteRun();
  flagsSubscription_.reset();
  userSubscription_.reset();
  userTimer_.cancel();
  communityOn_ = false;
  stopInstance();
  if (notLive) co_await ignoreOutcome(remote_->publishState(false, Json::object()));
}

// g++ 12: the run is ended and the payload named before the co_await, not inside it.
Task<void> AutomationHub::endRemoteBeforeSignOut() {
  const bool notLive = endRemoteRun();
  if (!notLive) co_return;
  Json none = Json::object();
  Task<void> telling = ignoreOutcome(remote_->publishState(false, std::move(none)));
  co_await telling;
}

void AutomationHub::publishRemote(bool forced) {
  if (!remoteRun_ || !remoteRun_->user) return;
  Json snap = statusSnapshot();
  if (!remoteRun_->gate.due(remoteStateKey(snap), clock_.nowMs(), forced)) return;
  ignoreOutcome(remote_->publishState(true, snap)).detach();
  if (remoteRun_->joined) broadcastState(snap);
}

// Failures are ignored: the stored state still goes out through publishState.
void AutomationHub::broadcastState(const Json& snapshot) {
  Json payload = Json::object();
  payload["online"] = true;
  payload["state"] = snapshot;
  payload["updated_at"] = isoUtc(clock_.nowMs());
  (void)remoteRun_->channel->broadcast("state", std::move(payload));
}

void AutomationHub::testRemoteEvery() {
  publishRemote(false);
  remoteTimer_.start(REMOTE_TEST_EVERY, [this] { testRemoteEvery(); });
}

void AutomationHub::setNotice(std::optional<std::string> text) {
  if (notice_ == text) return;
  notice_ = std::move(text);
  if (noticeListener_) noticeListener_(notice_);
}

Task<Json> AutomationHub::handleCommand(std::string action, Json args, std::string source) {
  std::shared_ptr<bool> alive = alive_;
  const Json shownArgs = args.is_object() ? args : Json::object();
  // An exception that ends the command comes back as an unexpected error (core/task.h).
  Checked<Json> outcome = co_await runRigCommand(action, args, context_);
  if (!outcome.ok() && outcome.error().unexpected) {
    if (*alive) log_.log("remote command failed: " + outcome.error().message);
    co_return failure(APP_ERROR);
  }
  if (!outcome.ok()) co_return failure(outcome.error().message);
  if (*alive) {
    setNotice((source.empty() ? "Remote" : source) + " " + describeActivity(action, shownArgs));
    noticeTimer_.start(NOTICE_TIME, [this] { setNotice(std::nullopt); });
    if (remoteActive_) publishRemote(true);
    if (localActive_) publishLocal();
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["result"] = std::move(outcome.value());
  co_return answer;
}

}  // namespace trovik::automation
