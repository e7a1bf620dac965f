/*
 * Shares one Phoenix socket among the channels. subscribe() marks a channel as wanted and leads
 * through want() and openSocket() to join(); the server's answer comes back through receive() and
 * ends in joined() or refused(). Any lost socket goes through dropSocket(), which closes the
 * channels and sets the reconnect timer. Waiters run at once and may destroy a channel or the
 * client, so state is brought up to date before they are resolved.
 */
#include "community/realtime_client.h"

#include <algorithm>
#include <optional>

#include "community/realtime_messages.h"
#include "core/shared_one_shot.h"

namespace trovik::community {

namespace {

BackendError channelError(std::string message) {
  BackendError error;
  error.message = std::move(message);
  return error;
}

// Anything but a text member of an object reads as "", so a malformed payload fails the
// comparisons with "ok" or "INSERT" instead of throwing.
std::string member(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// One channel as its owner holds it. The client keeps a plain pointer to each live channel;
// each side tells the other when it goes.
class RealtimeClient::Channel final : public RealtimeChannel {
 public:
  // Only channels with an insert table pass through AwaitingFeed; the others go from Joining
  // straight to Joined.
  enum class State { Closed, Joining, AwaitingFeed, Joined };

  // The topic is built from the member because the parameter `spec` has been moved from by then,
  // so `spec` must stay declared before `topic`.
  Channel(RealtimeClient& client, std::uint64_t id, ChannelSpec spec, Clock& clock)
      : client(&client),
        id(id),
        spec(std::move(spec)),
        topic("realtime:" + this->spec.name),
        joinTimer(clock),
        rejoinTimer(clock) {}

  // Leaves the client first, so that a waiter resumed by settle() no longer finds this channel
  // there.
  ~Channel() override {
    if (client) client->forget(*this);
    settle(fail(channelError("The channel was closed.")));
  }

  // Calls made during one join share a single pending result. A failure answers them but leaves
  // `wanted` set, so the channel goes on retrying in the background.
  Task<BackendResult<void>> subscribe() override {
    if (!client) co_return fail(channelError("Realtime is closed."));
    if (state == State::Joined) co_return BackendResult<void>{};
    wanted = true;
    if (!pending) pending.emplace();
    // A copy of the shared handle: settle() resets `pending`, and the channel may be gone when the
    // wait ends, so no member is used after it.
    const SharedOneShot<BackendResult<void>> waiting = *pending;
    // A rejoin already waiting out its backoff answers this call too.
    if (state == State::Closed && !rejoinTimer.pending()) client->want(*this);
    auto outcome = co_await waiting;
    co_return outcome;
  }

  // Nothing is queued. Success means the message was handed to the socket, not that it arrived.
  BackendResult<void> broadcast(std::string event, Json payload) override {
    if (!client || state != State::Joined || client->state_ != Socket::Open)
      return fail(channelError("The channel is not joined."));
    const Json message = {
        {"type", "broadcast"}, {"event", std::move(event)}, {"payload", std::move(payload)}};
    client->send(topic, "broadcast", message, client->nextRef(), joinRef);
    return {};
  }

  // Resolves the subscribe() calls waiting for this join. Call last: waiters run at once.
  void settle(BackendResult<void> outcome) {
    if (!pending) return;
    const auto waiting = *pending;
    // Emptied before the waiters run, so one that subscribes again gets a fresh result.
    pending.reset();
    waiting.set(std::move(outcome));
  }

  RealtimeClient* client;
  const std::uint64_t id;
  const ChannelSpec spec;
  const std::string topic;
  bool wanted = false;
  State state = State::Closed;
  // The ref of the latest phx_join; it picks out the reply to it and goes with later messages on
  // the channel.
  std::string joinRef;
  // Backoff step for this channel's own rejoins; failures_ counts separately for the socket.
  int rejoins = 0;
  std::optional<SharedOneShot<BackendResult<void>>> pending;
  Timer joinTimer;
  Timer rejoinTimer;
};

RealtimeClient::RealtimeClient(Clock& clock, WebSocketTransport& transport, Logger& log,
                               std::string socketUrl, std::function<Task<std::string>()> token)
    : clock_(clock),
      transport_(transport),
      log_(log),
      url_(std::move(socketUrl)),
      token_(std::move(token)),
      heartbeat_(clock),
      reconnect_(clock) {}

// Every channel is detached before any waiter runs: a waiter may destroy its channel, whose
// destructor would otherwise call back into this dying client.
RealtimeClient::~RealtimeClient() {
  socket_.reset();
  std::vector<SharedOneShot<BackendResult<void>>> waiting;
  for (Channel* c : channels_) {
    c->client = nullptr;
    c->state = Channel::State::Closed;
    c->joinTimer.cancel();
    c->rejoinTimer.cancel();
    if (c->pending) waiting.push_back(*std::exchange(c->pending, std::nullopt));
  }
  channels_.clear();
  for (const auto& w : waiting) w.set(fail(channelError("Realtime is closed.")));
}

Duration RealtimeClient::backoff(int attempt) {
  static constexpr Duration STEPS[] = {Duration(1000), Duration(2000), Duration(5000),
                                       Duration(10000)};
  // The counters passed in keep growing, so the clamp keeps the index in range: attempt 7 uses
  // step 3, 10 s.
  return STEPS[std::clamp(attempt, 0, 3)];
}

std::unique_ptr<RealtimeChannel> RealtimeClient::channel(ChannelSpec spec) {
  auto made = std::make_unique<Channel>(*this, nextChannelId_++, std::move(spec), clock_);
  channels_.push_back(made.get());
  return made;
}

void RealtimeClient::forget(Channel& channel) {
  if (channel.state != Channel::State::Closed && state_ == Socket::Open)
    send(channel.topic, "phx_leave", Json::object(), nextRef(), channel.joinRef);
  std::erase(channels_, &channel);
}

// Ids are not reused, so a timer or task left over from a destroyed channel finds nothing, even if
// a new channel has the same address.
RealtimeClient::Channel* RealtimeClient::find(std::uint64_t id) const {
  for (Channel* c : channels_)
    if (c->id == id) return c;
  return nullptr;
}

void RealtimeClient::want(Channel& channel) {
  if (state_ == Socket::Open) {
    // Set before the task starts: join() gives up in any other state, and a second subscribe()
    // starts no join of its own.
    channel.state = Channel::State::Joining;
    tasks_.spawn(join(channel.id));
  } else {
    ensureOpen();
  }
}

void RealtimeClient::ensureOpen() {
  // A running backoff is not cut short; a new subscriber waits for that attempt.
  if (state_ != Socket::Down || reconnect_.pending()) return;
  state_ = Socket::Opening;
  tasks_.spawn(openSocket());
}

Task<void> RealtimeClient::openSocket() {
  // The handlers carry this number, so late messages or a late close from an earlier socket are
  // ignored.
  const std::uint64_t generation = ++generation_;
  WebSocketHandlers handlers{
      [this, generation](const std::string& text) { receive(generation, text); },
      [this, generation] { closed(generation); }};
  auto opened = co_await transport_.open(url_, std::move(handlers));
  if (!opened) {
    state_ = Socket::Down;
    log_.log("backend: realtime connection failed");
    std::vector<SharedOneShot<BackendResult<void>>> waiting;
    for (Channel* c : channels_)
      if (c->pending) waiting.push_back(*std::exchange(c->pending, std::nullopt));
    // Set before the waiters run, because one of them may destroy this client.
    scheduleReconnect();
    for (const auto& w : waiting) w.set(fail(channelError(opened.error())));
    co_return;
  }
  socket_ = std::move(opened).value();
  state_ = Socket::Open;
  heartbeatRef_.clear();
  heartbeat_.start(HEARTBEAT, [this] { beat(); });
  // Serves first joins and rejoins alike: dropSocket() leaves the channels Closed but keeps
  // `wanted`.
  for (Channel* c : channels_) {
    if (!c->wanted || c->state != Channel::State::Closed) continue;
    c->state = Channel::State::Joining;
    tasks_.spawn(join(c->id));
  }
}

Task<void> RealtimeClient::join(std::uint64_t channelId) {
  // While the token loads, the channel may go or the socket may be replaced, so both are checked
  // again afterwards. If generation 3 drops (4) and reopens (5), this join gives up and the one
  // started by the new openSocket() takes over.
  const std::uint64_t generation = generation_;
  const std::string token = co_await token_();
  Channel* channel = find(channelId);
  if (!channel || generation != generation_ || state_ != Socket::Open ||
      channel->state != Channel::State::Joining)
    co_return;
  channel->joinRef = nextRef();
  // A timeout takes down the whole socket, so the other channels have to join again too.
  channel->joinTimer.start(JOIN_TIMEOUT, [this] {
    log_.log("backend: realtime join timed out");
    dropSocket("Timed out joining the channel.");
  });
  send(channel->topic, "phx_join", joinPayload(channel->spec, token), channel->joinRef,
       channel->joinRef);
}

// Heartbeat replies are handled first, the rest by topic and channel state. Each branch returns
// right after a call that may run the owner's code, as the channel may be gone by then.
void RealtimeClient::receive(std::uint64_t generation, const std::string& text) {
  if (generation != generation_) return;
  const auto message = decodePhoenix(text);
  if (!message) return;
  if (message->topic == "phoenix") {
    // An empty ref tells beat() that the last heartbeat was answered.
    if (message->event == "phx_reply" && message->ref == heartbeatRef_) heartbeatRef_.clear();
    return;
  }
  auto it = std::find_if(channels_.begin(), channels_.end(),
                         [&](Channel* c) { return c->topic == message->topic; });
  if (it == channels_.end()) return;
  Channel& channel = **it;
  const Json& payload = message->payload;
  const std::string& event = message->event;

  // The ref must match, since replies to other messages on the topic, such as a token push or an
  // earlier join, are phx_reply events too.
  if (event == "phx_reply" && channel.state == Channel::State::Joining &&
      message->ref == channel.joinRef) {
    if (member(payload, "status") != "ok") {
      const Json response =
          payload.is_object() ? payload.value("response", Json::object()) : Json();
      const std::string reason = member(response, "reason");
      return refused(channel, reason.empty() ? "The channel could not be joined." : reason);
    }
    if (channel.spec.insertTable.empty()) return joined(channel);
    // Rows are only sure to arrive once the change feed said it is ready.
    channel.state = Channel::State::AwaitingFeed;
    const std::uint64_t id = channel.id;
    channel.joinTimer.start(FEED_WAIT, [this, id] {
      if (Channel* c = find(id)) joined(*c);
    });
    return;
  }
  if (event == "system" && channel.state == Channel::State::AwaitingFeed &&
      member(payload, "extension") == "postgres_changes") {
    if (member(payload, "status") == "ok") return joined(channel);
    // The server had accepted the join itself, so it is left before the channel tries again.
    send(channel.topic, "phx_leave", Json::object(), nextRef(), channel.joinRef);
    return refused(channel, member(payload, "message"));
  }
  // The state is not checked: rows arriving before the feed reports ready are passed on as well.
  if (event == "postgres_changes") {
    const Json data = payload.is_object() ? payload.value("data", Json::object()) : Json();
    if (member(data, "type") != "INSERT" || !channel.spec.onInsert) return;
    const auto record = data.find("record");
    if (record == data.end()) return;
    // Last: the handler may destroy the channel, or this client.
    channel.spec.onInsert(*record);
    return;
  }
  if ((event == "phx_close" || event == "phx_error") && channel.state != Channel::State::Closed) {
    // The server ended the channel (an expired token, a crash): join again while it is wanted.
    log_.log("backend: realtime channel closed by the server");
    // Waiters are not answered here. A subscribe() caught in mid-join stays pending until the
    // rejoin settles it.
    channel.state = Channel::State::Closed;
    channel.joinTimer.cancel();
    rejoinLater(channel);
  }
}

void RealtimeClient::rejoinLater(Channel& channel) {
  if (!channel.wanted) return;
  const std::uint64_t id = channel.id;
  // The first rejoin waits 1 s, the second 2 s, until joined() sets the count back to 0.
  channel.rejoinTimer.start(backoff(channel.rejoins++), [this, id] {
    if (Channel* c = find(id); c && c->wanted && c->state == Channel::State::Closed) want(*c);
  });
}

void RealtimeClient::joined(Channel& channel) {
  channel.state = Channel::State::Joined;
  channel.joinTimer.cancel();
  channel.rejoins = 0;
  // Only a completed join resets the socket's backoff. A server that accepts connections but drops
  // them before a join is still retried ever more slowly, up to 10 s.
  failures_ = 0;
  // Taken before settle(), after which `channel` may dangle.
  const std::uint64_t id = channel.id;
  channel.settle({});
  // Last, and only while the channel is still there (a waiter may have dropped it): the owner
  // may send on the channel, or destroy it.
  if (Channel* c = find(id); c && c->spec.onJoined) {
    // Copied because the callback may destroy the channel that holds it.
    const std::function<void()> onJoined = c->spec.onJoined;
    onJoined();
  }
}

// A refusal may pass (a token refreshed meanwhile, a server that restarted): the channel is
// tried again with the same backoff as after a dropped socket, for as long as it is wanted.
void RealtimeClient::refused(Channel& channel, const std::string& reason) {
  log_.log("backend: realtime join refused");
  channel.state = Channel::State::Closed;
  channel.joinTimer.cancel();
  // The state must be Closed by now or the timer would do nothing. Set before settle(), it also
  // makes a waiter that subscribes again wait out the backoff.
  rejoinLater(channel);
  channel.settle(fail(channelError(reason)));
}

void RealtimeClient::closed(std::uint64_t generation) {
  if (generation != generation_) return;
  log_.log("backend: realtime connection lost");
  dropSocket("The realtime connection was lost.");
}

void RealtimeClient::dropSocket(const std::string& reason) {
  socket_.reset();
  // Turns away the old socket's callbacks and any join() still waiting for its token.
  ++generation_;
  state_ = Socket::Down;
  heartbeat_.cancel();
  heartbeatRef_.clear();
  std::vector<SharedOneShot<BackendResult<void>>> waiting;
  for (Channel* c : channels_) {
    c->state = Channel::State::Closed;
    c->joinTimer.cancel();
    // Reopening joins each wanted channel, so the channels' own rejoin timers are no longer
    // needed.
    c->rejoinTimer.cancel();
    if (c->pending) waiting.push_back(*std::exchange(c->pending, std::nullopt));
  }
  scheduleReconnect();
  for (const auto& w : waiting) w.set(fail(channelError(reason)));
}

void RealtimeClient::scheduleReconnect() {
  const bool anyWanted =
      std::any_of(channels_.begin(), channels_.end(), [](Channel* c) { return c->wanted; });
  // With no channel wanted the socket stays down until the next subscribe() opens it.
  if (!anyWanted) return;
  reconnect_.start(backoff(failures_++), [this] { ensureOpen(); });
}

void RealtimeClient::beat() {
  // A ref still set was sent one interval ago and never answered: sent at 0 s, it brings the
  // socket down at 25 s.
  if (!heartbeatRef_.empty()) {
    log_.log("backend: realtime heartbeat missed");
    dropSocket("The realtime connection stopped answering.");
    return;
  }
  heartbeatRef_ = nextRef();
  send("phoenix", "heartbeat", Json::object(), heartbeatRef_, "");
  heartbeat_.start(HEARTBEAT, [this] { beat(); });
}

void RealtimeClient::pushToken(const std::string& token) {
  const Json payload = {{"access_token", token}};
  for (Channel* c : channels_)
    if (c->state == Channel::State::Joined)
      send(c->topic, "access_token", payload, nextRef(), c->joinRef);
}

void RealtimeClient::send(const std::string& topic, const std::string& event, const Json& payload,
                          const std::string& ref, const std::string& joinRef) {
  // Without a socket the message is dropped, not kept for the next connection.
  if (!socket_) return;
  socket_->send(encodePhoenix(topic, event, payload, ref, joinRef));
}

// One counter serves all channels and heartbeats and is not reset on reconnect, so a late reply
// cannot match a newer join.
std::string RealtimeClient::nextRef() {
  return std::to_string(nextRef_++);
}

}  // namespace trovik::community
