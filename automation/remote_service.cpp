/*
 * Manages remote keys, usage and published state on the backend, and runs the commands queued
 * there. Commands arrive by two routes, a realtime insert feed and a repeating poll, and both end
 * in handleId, which claims the row, runs the handler and writes the outcome back. The listener,
 * the feed callback and the running commands share one ListenState: its seen set filters ids that
 * come by both routes, and its stopped flag keeps new ones from beginning. The backend, clock and
 * logger are held by reference and must outlive all of these.
 */
#include "automation/remote_service.h"

#include <cstdio>
#include <unordered_set>

#include "automation/remote_key.h"
#include "community/sha256.h"
#include "core/civil_time.h"

namespace trovik::automation {

using community::BackendError;
using community::BackendResult;
using community::TableQuery;

// What the listener and its in-flight commands share; commands keep it alive past stop().
struct ListenState {
  community::Backend& backend;
  Clock& clock;
  Logger& log;
  std::string userId;
  RemoteCommandHandler handler;
  // Ids already taken up here, whether or not the claim then succeeded.
  std::unordered_set<std::string> seen;
  // Checked before a claim and not after it, so a claimed command still gets its outcome recorded.
  bool stopped = false;
};

namespace {

// Gives one text form for the seen set and the claim: the number 7 becomes "7", and a string keeps
// its text without the quotes that dump() would add.
std::string idText(const Json& id) {
  return id.is_string() ? id.get<std::string>() : id.dump();
}

// Text made only of whitespace gives "".
std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t\r\n\f\v");
  return std::string(s.substr(first, last - first + 1));
}

std::string utcDay(std::int64_t ms) {
  const LocalDateTime t = civilFromEpochMs(ms);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// Turns a handler's outcome into the arguments of remote_finish. An outcome that isn't an object,
// or has no "ok", counts as a failure. The id keeps the JSON type it had in the claimed row.
Json finishParams(const Json& id, const Json& outcome) {
  const bool ok = outcome.is_object() && outcome.value("ok", false);
  Json params = Json::object();
  params["p_id"] = id;
  params["p_ok"] = ok;
  params["p_result"] = ok ? outcome.value("result", Json()) : Json();
  if (ok) {
    params["p_error"] = nullptr;
  } else {
    const Json error = outcome.is_object() ? outcome.value("error", Json()) : Json();
    // The error is always sent as text: a non-string one is dumped as JSON, and a missing one
    // becomes the text "null".
    params["p_error"] = error.is_string() ? error.get<std::string>() : error.dump();
  }
  return params;
}

Json refused(std::string text) {
  Json outcome = Json::object();
  outcome["ok"] = false;
  outcome["error"] = std::move(text);
  return outcome;
}

// Claims one command and, when it is ours, runs it and records the outcome.
Task<void> handleId(std::shared_ptr<ListenState> s, std::string id) {
  if (s->stopped || s->seen.count(id) != 0) co_return;
  // Recorded before the first co_await, so the same id arriving by the other route during the
  // claim is dropped.
  s->seen.insert(id);
  // Bounds the memory: the 501st id empties the set, itself included. An id that comes again after
  // that is claimed again, and the backend's answer decides whether it runs.
  if (s->seen.size() > RemoteService::SEEN_LIMIT) s->seen.clear();
  Json claim = Json::object();
  claim["p_id"] = id;
  BackendResult<Json> claimed = co_await s->backend.rpc("remote_claim", std::move(claim));
  if (!claimed.ok()) co_return;
  // The claim may answer with a bare row or with an array of rows. An empty array becomes null,
  // which the next check turns away.
  Json row = claimed->is_array() ? (claimed->empty() ? Json() : claimed->at(0)) : *claimed;
  // Claimed by another device, expired or gone: not ours to run, nothing to write back.
  if (!row.is_object() || !row.contains("id") || row["id"].is_null()) co_return;
  Json outcome;
  // The row is already claimed at this point, so a throwing handler must still lead to
  // remote_finish; the exception text becomes the error.
  try {
    outcome = co_await s->handler(row);
  } catch (const std::exception& e) {
    outcome = refused(e.what());
  }
  Json params = finishParams(row["id"], outcome);
  (void)co_await s->backend.rpc("remote_finish", std::move(params));
}

// One safety poll: the pending commands young enough to run, oldest first.
Task<void> pollOnce(std::shared_ptr<ListenState> s) {
  if (s->stopped) co_return;
  // At one poll per 2500 ms, a pending row stays inside the 6000 ms window for about two polls, so
  // one failed query needn't lose it.
  TableQuery q = community::select("remote_commands", "id")
                     .eq("status", "pending")
                     .gt("created_at", isoUtc(s->clock.nowMs() - RemoteService::POLL_WINDOW_MS))
                     .order("created_at", true)
                     .limitTo(RemoteService::POLL_LIMIT);
  BackendResult<Json> rows = co_await s->backend.query(std::move(q));
  if (!rows.ok() || !rows->is_array()) co_return;
  for (const Json& row : *rows) {
    if (!row.is_object() || !row.contains("id")) continue;
    // Awaited one at a time, so a later row isn't claimed until the earlier one has finished.
    // Commands from the feed are detached and may overlap these.
    co_await handleId(s, idText(row["id"]));
  }
}

// Holds a reference to the channel across the wait, so the channel must outlive this task. A
// failed join is only logged; the poll goes on delivering commands.
Task<void> join(community::RealtimeChannel& channel, Logger& log) {
  BackendResult<void> joined = co_await channel.subscribe();
  if (!joined.ok()) log.log("remote command feed didn't start: " + joined.error().message);
}

}  // namespace

RemoteListener::RemoteListener(std::shared_ptr<ListenState> state, community::Backend& backend,
                               Clock& clock)
    : state_(std::move(state)), poll_(clock) {
  community::ChannelSpec spec;
  spec.name = "remote-" + state_->userId;
  spec.insertTable = "remote_commands";
  spec.insertFilter = "user_id=eq." + state_->userId;
  // Captures the shared state rather than the listener, so a command begun here doesn't depend on
  // the listener's lifetime.
  spec.onInsert = [s = state_](const Json& row) {
    if (row.is_object() && row.contains("id")) handleId(s, idText(row["id"])).detach();
  };
  feed_ = backend.channel(std::move(spec));
  joining_ = join(*feed_, state_->log);
  joining_.start();
  // The first poll comes one interval after construction, not at once.
  poll_.start(RemoteService::POLL_EVERY, [this] { pollEvery(); });
}

RemoteListener::~RemoteListener() {
  stop();
}

void RemoteListener::pollEvery() {
  pollOnce(state_).detach();
  // Set again without waiting for the detached poll, so a slow poll can overlap the next one; the
  // seen set then filters the repeated ids.
  poll_.start(RemoteService::POLL_EVERY, [this] { pollEvery(); });
}

void RemoteListener::stop() {
  // Set first, so that polls and feed callbacks still under way begin no further commands. After
  // an explicit stop() the destructor runs all of this a second time.
  state_->stopped = true;
  poll_.cancel();
  // The joining task refers to *feed_, so it has to go before the feed does.
  joining_.reset();
  feed_.reset();
}

RemoteService::RemoteService(community::Backend& backend, Clock& clock, RandomSource& random,
                             Logger& log)
    : backend_(backend), clock_(clock), random_(random), log_(log) {}

std::string RemoteService::apiBase() const {
  std::string base = backend_.baseUrl();
  // Without this, a base ending in "/" would give a double slash before "functions".
  if (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/functions/v1/rig-api";
}

Task<BackendResult<CreatedKey>> RemoteService::createKey(std::string name, std::string scope) {
  std::string key = generateRemoteKey(random_);
  Json params = Json::object();
  params["p_name"] = trimmed(name);
  params["p_scope"] = scope;
  // The backend is sent the hash and the hint; the plain key leaves this function only in the
  // returned CreatedKey.
  params["p_hash"] = community::sha256Hex(key);
  params["p_hint"] = remoteKeyHint(key);
  BackendResult<Json> made = co_await backend_.rpc("remote_create_key", std::move(params));
  if (!made.ok()) co_return fail(made.error());
  co_return CreatedKey{idText(*made), std::move(key)};
}

Task<BackendResult<Json>> RemoteService::listKeys() {
  TableQuery q =
      community::select("remote_api_keys",
                        "id, name, key_hint, scope, created_at, last_used_at, revoked_at")
          .where("revoked_at", "is", "null")
          .order("created_at", true);
  BackendResult<Json> rows = co_await backend_.query(std::move(q));
  co_return rows;
}

Task<BackendResult<void>> RemoteService::revokeKey(std::string id) {
  Json params = Json::object();
  params["p_id"] = std::move(id);
  BackendResult<Json> done = co_await backend_.rpc("remote_revoke_key", std::move(params));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<Json>> RemoteService::listActivity(int limit) {
  TableQuery q =
      community::select("remote_commands",
                        "id, key_name, action, args, status, error, created_at, finished_at")
          .order("created_at", false)
          .limitTo(limit);
  BackendResult<Json> rows = co_await backend_.query(std::move(q));
  co_return rows;
}

Task<BackendResult<void>> RemoteService::publishState(bool enabled, std::optional<Json> snapshot) {
  Json params = Json::object();
  params["p_enabled"] = enabled;
  params["p_state"] = snapshot ? std::move(*snapshot) : Json::object();
  BackendResult<Json> done = co_await backend_.rpc("remote_publish_state", std::move(params));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<std::string>> RemoteService::myChannel() {
  Json none = Json::object();
  BackendResult<Json> channel = co_await backend_.rpc("my_channel", std::move(none));
  if (!channel.ok()) co_return fail(channel.error());
  // An answer that isn't a string also gives "", as a success and not an error.
  co_return channel->is_string() ? channel->get<std::string>() : std::string();
}

Task<BackendResult<std::int64_t>> RemoteService::remoteUsageToday() {
  std::optional<std::string> user = co_await signedInUser();
  // signedInUser() gives none on a backend error too, so that case reads as 0 calls rather than as
  // a failure.
  if (!user) co_return std::int64_t{0};
  TableQuery q = community::select("remote_usage", "calls")
                     .eq("user_id", *user)
                     .eq("day", utcDay(clock_.nowMs()))
                     .maybeSingle();
  BackendResult<Json> row = co_await backend_.query(std::move(q));
  if (!row.ok()) {
    // A backend without the usage table has counted nothing.
    if (row.error().code == "PGRST205" || row.error().code == "42P01") co_return std::int64_t{0};
    co_return fail(row.error());
  }
  if (!row->is_object()) co_return std::int64_t{0};
  const Json calls = row->value("calls", Json());
  // The column holds whole numbers; any other value has counted nothing (and a float out of
  // range must never be converted).
  co_return calls.is_number_integer() ? calls.get<std::int64_t>() : std::int64_t{0};
}

std::unique_ptr<RemoteListener> RemoteService::listen(std::string userId,
                                                      RemoteCommandHandler handler) {
  // Shared ownership lets detached commands go on using the state after the listener is destroyed.
  auto state = std::make_shared<ListenState>(
      ListenState{backend_, clock_, log_, std::move(userId), std::move(handler), {}, false});
  return std::make_unique<RemoteListener>(std::move(state), backend_, clock_);
}

Task<std::optional<std::string>> RemoteService::signedInUser() {
  BackendResult<std::optional<community::AuthUser>> user = co_await backend_.currentUser();
  if (!user.ok() || !user->has_value()) co_return std::nullopt;
  co_return (*user)->id;
}

// The listener isn't told who the new user is; it has to ask, for instance through signedInUser().
Subscription RemoteService::onUserChanged(std::function<void()> listener) {
  return backend_.onUserChanged(
      [listener = std::move(listener)](const std::optional<community::AuthUser>&) { listener(); });
}

// subscribe() isn't called here, so joining the returned channel is left to the caller.
std::unique_ptr<community::RealtimeChannel> RemoteService::stateChannel(
    const std::string& channelId, std::function<void()> onJoined) {
  community::ChannelSpec spec;
  spec.name = "rig:" + channelId;
  spec.broadcastSelf = false;
  spec.onJoined = std::move(onJoined);
  return backend_.channel(std::move(spec));
}

}  // namespace trovik::automation
