#include "automation/automation_hub.h"

#include "automation/activity.h"

namespace trovik::automation {
namespace {

Json failure(std::string text) {
  Json answer = Json::object();
  answer["ok"] = false;
  answer["error"] = std::move(text);
  return answer;
}

}  // namespace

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
      remoteTimer_(clock) {}

AutomationHub::~AutomationHub() {
  *alive_ = false;
  flagsSubscription_.reset();
  stopInstance();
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
  if (remoteActive_ && remote_ != nullptr) {
    publishRemote(true);
    remoteTimer_.start(REMOTE_TEST_EVERY, [this] { testRemoteEvery(); });
  }
}

void AutomationHub::stopInstance() {
  if (bridge_) bridge_->stop();
  bridge_.reset();
  localTimer_.cancel();
  remoteTimer_.cancel();
  noticeTimer_.cancel();
  setNotice(std::nullopt);
  if (remoteActive_ && remote_ != nullptr) remote_->publishState(false, Json::object());
  if (localActive_) publishLocalState(host_, clock_, false, Json::object()).detach();
  remoteActive_ = false;
  localActive_ = false;
}

Json AutomationHub::snapshot() {
  return buildStatusSnapshot(context_.state(), context_.stealth(), context_.holdDurations(),
                             context_.profileNames());
}

void AutomationHub::publishLocal() {
  publishLocalState(host_, clock_, true, snapshot()).detach();
}

void AutomationHub::publishLocalEvery() {
  publishLocal();
  localTimer_.start(LOCAL_PUBLISH_EVERY, [this] { publishLocalEvery(); });
}

void AutomationHub::publishRemote(bool forced) {
  if (remote_ == nullptr) return;
  Json snap = snapshot();
  if (remoteGate_.due(remoteStateKey(snap), clock_.nowMs(), forced))
    remote_->publishState(true, snap);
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
  std::optional<Checked<Json>> outcome;
  try {
    outcome.emplace(co_await runRigCommand(action, args, context_));
  } catch (const std::exception& e) {
    if (*alive) log_.log(std::string("remote command failed: ") + e.what());
  }
  if (!outcome) co_return failure(APP_ERROR);
  if (!outcome->ok()) co_return failure(outcome->error().message);
  if (*alive) {
    setNotice((source.empty() ? "Remote" : source) + " " + describeActivity(action, shownArgs));
    noticeTimer_.start(NOTICE_TIME, [this] { setNotice(std::nullopt); });
    if (remoteActive_) publishRemote(true);
    if (localActive_) publishLocal();
  }
  Json answer = Json::object();
  answer["ok"] = true;
  answer["result"] = std::move(outcome->value());
  co_return answer;
}

}  // namespace trovik::automation
