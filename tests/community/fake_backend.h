#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "community/backend.h"
#include "core/listener_list.h"
#include "core/one_shot.h"

namespace trovik::testing {

// A realtime channel the fake made: what it was asked for, what it sent, whether it is
// still there. The test pushes inserts with insert().
struct FakeChannelRecord {
  community::ChannelSpec spec;
  std::vector<std::pair<std::string, Json>> broadcasts;
  bool subscribed = false;
  bool removed = false;
  // What subscribe() answers; broadcast() fails until a successful subscribe.
  community::BackendResult<void> subscribeAnswer{};

  void insert(const Json& row) const {
    if (!removed && subscribed && spec.onInsert) spec.onInsert(row);
  }
  // The channel joins (again), as the client does by itself after a drop or a refusal.
  void join() {
    subscribed = true;
    if (!removed && spec.onJoined) spec.onJoined();
  }
};

// A scriptable in-memory Backend: records every query and RPC and answers them from
// handlers (null when none is set). Calls of the functions or tables named in `held` wait
// until the test releases them one by one (first come, first released). With `pace` set,
// every query and RPC takes that long on the given clock, as a slow service would.
class FakeBackend final : public community::Backend {
 public:
  using Error = community::BackendError;
  template <typename T>
  using R = community::BackendResult<T>;
  using QueryHandler = std::function<R<Json>(const community::TableQuery&)>;
  using RpcHandler = std::function<R<Json>(const Json& params)>;
  using AuthHandler = std::function<R<community::AuthAnswer>(const std::string& email,
                                                             const std::string& password)>;

  bool configured() const override { return isConfigured; }
  std::string baseUrl() const override { return base; }

  Task<R<community::AuthAnswer>> signUp(std::string email, std::string password) override {
    signUps.emplace_back(email, password);
    R<community::AuthAnswer> answer = onSignUp ? onSignUp(email, password) : sessionFor("u-new");
    if (answer.ok() && answer->session) setUser(answer->user);
    co_return answer;
  }
  Task<R<community::AuthAnswer>> signInWithPassword(std::string email,
                                                    std::string password) override {
    signIns.emplace_back(email, password);
    R<community::AuthAnswer> answer = onSignIn ? onSignIn(email, password) : sessionFor("u-1");
    if (answer.ok() && answer->session) setUser(answer->user);
    co_return answer;
  }
  Task<R<std::optional<community::AuthUser>>> currentUser() override {
    ++userAsks;
    if (userError) co_return fail(*userError);
    if (userAnswer) co_return *userAnswer;
    co_return user;
  }
  Task<R<void>> signOut() override {
    ++signOuts;
    setUser(std::nullopt);
    if (signOutError) co_return fail(*signOutError);
    co_return R<void>{};
  }
  Subscription onUserChanged(
      std::function<void(const std::optional<community::AuthUser>&)> fn) override {
    return userListeners.add(std::move(fn));
  }

  Task<R<Json>> query(community::TableQuery q) override {
    queries.push_back(q);
    co_await slow();
    if (held.count(q.table) != 0) co_await hold();
    if (!onQuery) co_return Json(nullptr);
    co_return onQuery(q);
  }
  Task<R<Json>> rpc(std::string function, Json params) override {
    rpcs.emplace_back(function, params);
    co_await slow();
    if (held.count(function) != 0) co_await hold();
    auto it = onRpc.find(function);
    if (it == onRpc.end()) co_return Json(nullptr);
    co_return it->second(params);
  }

  std::unique_ptr<community::RealtimeChannel> channel(community::ChannelSpec spec) override {
    if (onChannel) onChannel(spec);
    auto record = std::make_shared<FakeChannelRecord>();
    record->spec = std::move(spec);
    if (auto it = refuseJoin.find(record->spec.name); it != refuseJoin.end())
      record->subscribeAnswer = fail(it->second);
    channels.push_back(record);
    return std::make_unique<Channel>(record);
  }

  // Sets the signed-in user and tells the listeners.
  void setUser(std::optional<community::AuthUser> u) {
    const bool changed = u != user;
    user = std::move(u);
    if (changed) userListeners.notify(user);
  }
  static community::AuthAnswer sessionFor(std::string id) {
    return {community::AuthUser{std::move(id), "x@test"}, true};
  }
  static Error error(std::string message, std::string code = "") {
    Error e;
    e.message = std::move(message);
    e.code = std::move(code);
    return e;
  }

  // Lets the oldest held call go on; false when none waits.
  bool releaseOne() {
    if (waiting.empty()) return false;
    OneShot<bool> next = waiting.front();
    waiting.pop_front();
    next.set(true);
    return true;
  }
  // The RPCs of one function, in call order.
  std::vector<Json> rpcsOf(const std::string& function) const {
    std::vector<Json> out;
    for (const auto& [name, params] : rpcs)
      if (name == function) out.push_back(params);
    return out;
  }
  std::vector<community::TableQuery> queriesOf(const std::string& table) const {
    std::vector<community::TableQuery> out;
    for (const auto& q : queries)
      if (q.table == table) out.push_back(q);
    return out;
  }
  std::shared_ptr<FakeChannelRecord> channelNamed(const std::string& name) const {
    for (auto it = channels.rbegin(); it != channels.rend(); ++it)
      if ((*it)->spec.name == name) return *it;
    return nullptr;
  }

  bool isConfigured = true;
  std::string base = "https://backend.test";
  std::optional<community::AuthUser> user;
  std::optional<Error> userError;
  // Answered by currentUser() in place of `user` when set.
  std::optional<std::optional<community::AuthUser>> userAnswer;
  std::optional<Error> signOutError;
  AuthHandler onSignUp;
  AuthHandler onSignIn;
  QueryHandler onQuery;
  std::map<std::string, RpcHandler> onRpc;
  // Called as each channel is made; may throw, as a bug in the making would.
  std::function<void(const community::ChannelSpec&)> onChannel;
  std::set<std::string> held;
  struct Pace {
    Clock* clock;
    Duration perCall;
  };
  std::optional<Pace> pace;
  // Channels by name that refuse to join, with the reason.
  std::map<std::string, Error> refuseJoin;

  std::vector<std::pair<std::string, std::string>> signUps;
  std::vector<std::pair<std::string, std::string>> signIns;
  std::vector<community::TableQuery> queries;
  std::vector<std::pair<std::string, Json>> rpcs;
  std::vector<std::shared_ptr<FakeChannelRecord>> channels;
  int userAsks = 0;
  int signOuts = 0;

 private:
  class Channel final : public community::RealtimeChannel {
   public:
    explicit Channel(std::shared_ptr<FakeChannelRecord> r) : r_(std::move(r)) {}
    ~Channel() override { r_->removed = true; }
    Task<R<void>> subscribe() override {
      if (r_->subscribeAnswer.ok()) r_->join();
      co_return r_->subscribeAnswer;
    }
    R<void> broadcast(std::string event, Json payload) override {
      if (!r_->subscribed) return fail(error("not joined"));
      r_->broadcasts.emplace_back(std::move(event), std::move(payload));
      return {};
    }

   private:
    std::shared_ptr<FakeChannelRecord> r_;
  };

  Task<void> slow() {
    if (pace) co_await sleepFor(*pace->clock, pace->perCall);
  }
  Task<void> hold() {
    OneShot<bool> gate;
    waiting.push_back(gate);
    (void)co_await gate;
  }

  std::deque<OneShot<bool>> waiting;
  ListenerList<void(const std::optional<community::AuthUser>&)> userListeners;
};

}  // namespace trovik::testing
