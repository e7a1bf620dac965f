/*
 * Answers the profile pane's commands with backend calls and renders the results as one JSON
 * state. Most friend and name actions take the shared busy mark with begin(), await the backend,
 * and hand the mark back through end() with any error text; load(), openRigs() and copy() run
 * without it. Two counters guard against late answers: generation_ moves when a friend's view
 * opens or closes and on reset(), friendsAsked_ with each request of the friend lists. The refresh
 * button, the copier and the activity report their own changes into notify(), whose listener sends
 * the state to the page.
 */
#include "app/social/community_profile.h"

#include <algorithm>
#include <cmath>

#include "app/page_commands.h"
#include "app/page_contract.h"
#include "community/describe_error.h"
#include "community/format_duration.h"
#include "community/relative_age.h"
#include "rig/rig_types.h"

namespace trovik::app {
namespace {

// A type text that does not parse gets the Switch2 model's name, so a label is there even for an
// unknown type.
std::string typeLabel(const std::string& type) {
  const auto parsed = rig::parseDeviceType(type);
  return std::string(rig::modelName(parsed.value_or(rig::DeviceType::Switch2)));
}

Json textOrNull(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json();
}

// Works on its own copy, so the profile keeps its order. Points with the same time stay in the
// order they came, and the last point afterwards has the latest time.
rig::Curve sortedByTime(rig::Curve curve) {
  std::stable_sort(
      curve.begin(), curve.end(),
      [](const rig::CurvePoint& a, const rig::CurvePoint& b) { return a.timeSecs < b.timeSecs; });
  return curve;
}

// Builds the line under a profile's name. A profile of 380 degrees, 30 seconds and Steady reads
// "380°F · 30s · Steady"; a custom one with points at 0, 20 and 45 seconds reads "Custom · 3
// points · 45s".
Json profileJson(const rig::SharedProfile& p, const community::FriendRigRow& row) {
  const int mode = rig::importedHeatModeCode(p.modeIdx);
  const std::string modeName(rig::heatModeName(mode).value_or("Steady"));
  Json points = Json::array();
  std::string detail =
      std::to_string(p.temperature) + "°F · " + std::to_string(p.holdTime) + "s · " + modeName;
  // back() below needs at least one point. An index 5 profile without a curve therefore keeps the
  // temperature line and sends an empty points list.
  if (p.modeIdx == 5 && p.customCurve && !p.customCurve->empty()) {
    const rig::Curve curve = sortedByTime(*p.customCurve);
    for (const rig::CurvePoint& c : curve)
      points.push_back({{"time", c.timeSecs}, {"temp", c.tempF}});
    detail = "Custom · " + std::to_string(curve.size()) +
             (curve.size() == 1 ? " point" : " points") + " · " +
             std::to_string(curve.back().timeSecs) + "s";
  }
  std::optional<std::string> name;
  // Slots count from 1 and the names from 0: slot 2 takes profileNames[1]. A slot outside the list
  // leaves the name null.
  if (row.profileNames && p.slot >= 1 && p.slot <= static_cast<int>(row.profileNames->size()))
    name = (*row.profileNames)[static_cast<std::size_t>(p.slot - 1)];
  // An empty name goes out as null too, so the page has one case for "no name".
  if (name && name->empty()) name.reset();
  return {{"slot", p.slot},         {"name", textOrNull(name)},
          {"detail", detail},       {"temperature", p.temperature},
          {"holdTime", p.holdTime}, {"mode", mode},
          {"points", points}};
}

}  // namespace

// The timers and the copier are built from d_, so d_ must stay declared before them. The callbacks
// hold this, which ties the object to its address.
CommunityProfile::CommunityProfile(Deps deps)
    : d_(std::move(deps)),
      noticeTimer_(d_.clock),
      refresh_(d_.clock, [this]() -> Task<void> { return reloadFriends(); }),
      copy_(d_.clock, d_.write) {
  refresh_.setChangeListener([this] { notify(); });
  copy_.setChangeListener([this] { notify(); });
  activityChanges_ = d_.activity.onChanged([this] { notify(); });
}

void CommunityProfile::notify() {
  if (changed_) changed_();
}

bool CommunityProfile::begin() {
  return d_.activity.begin();
}

void CommunityProfile::end(std::optional<std::string> error) {
  d_.activity.end(std::move(error));
}

// Only the expiry calls notify() here; the callers show the notice just before their end().
void CommunityProfile::showNotice(std::string text) {
  notice_ = std::move(text);
  noticeTimer_.start(PROFILE_NOTICE_FOR, [this] {
    notice_.reset();
    notify();
  });
}

// A failed answer leaves the lists already shown in place and only sets the error line.
void CommunityProfile::takeFriends(community::BackendResult<community::FriendLists> lists) {
  if (lists.ok())
    lists_ = std::move(*lists);
  else
    d_.activity.showError(community::describeError(lists.error()));
}

// Both counters are read before the wait and compared after it. If a second reload starts while
// the first waits, friendsAsked_ goes from 1 to 2 and the first answer is dropped, whichever
// arrives first.
Task<void> CommunityProfile::reloadFriends() {
  const int generation = generation_;
  const int asked = ++friendsAsked_;
  community::BackendResult<community::FriendLists> lists =
      co_await community::listFriends(d_.backend);
  if (generation != generation_ || asked != friendsAsked_) co_return;
  takeFriends(std::move(lists));
  notify();
}

// The cooldown is tested before begin(), so a press during it never takes the busy mark. True
// means that the reload ran, even if the backend answered it with a failure.
Task<bool> CommunityProfile::refresh() {
  if (!refresh_.enabled() || !begin()) co_return false;
  const bool reloaded = co_await refresh_.press();
  end();
  co_return reloaded;
}

Task<void> CommunityProfile::load() {
  const int generation = generation_;
  // Counts as a list request like any reload, so an older reload still under way cannot overwrite
  // these lists.
  const int asked = ++friendsAsked_;
  loading_ = true;
  d_.activity.clearError();
  notify();
  community::BackendResult<community::FriendLists> lists =
      co_await community::listFriends(d_.backend);
  community::BackendResult<std::optional<community::NameRequest>> name =
      co_await community::loadNameRequest(d_.backend);
  if (generation != generation_) co_return;
  // When a newer reload was asked during the two waits, its lists stand, but the name request read
  // here is still used.
  if (asked == friendsAsked_) takeFriends(std::move(lists));
  // A failed read keeps the name request known before. Its error is shown only if the line is
  // free, so an error of the friend lists is not replaced.
  if (name.ok())
    nameRequest_ = std::move(*name);
  else if (!d_.activity.error())
    d_.activity.showError(community::describeError(name.error()));
  // A request reviewed since the identity was read changes the name shown.
  if (name.ok() && nameRequest_ && nameRequest_->status != "pending" && d_.reloadIdentity)
    co_await d_.reloadIdentity();
  // The rigs load with the rest, so a failing registry shows as the pane opens.
  if (d_.loadRigs) co_await d_.loadRigs();
  if (generation != generation_) co_return;
  loading_ = false;
  notify();
}

// The stored request comes back in the answer, so the pane can show it without another load.
Task<bool> CommunityProfile::requestName(std::string name) {
  if (!begin()) co_return false;
  community::BackendResult<community::NameRequest> stored =
      co_await community::requestDisplayName(d_.backend, std::move(name));
  if (!stored.ok()) {
    end(community::describeError(stored.error()));
    co_return false;
  }
  nameRequest_ = std::move(*stored);
  showNotice(NAME_SENT);
  end();
  co_return true;
}

Task<bool> CommunityProfile::addFriend(std::string code) {
  if (!begin()) co_return false;
  community::BackendResult<std::string> added =
      co_await community::requestFriend(d_.backend, std::move(code));
  if (!added.ok()) {
    end(community::describeError(added.error()));
    co_return false;
  }
  // Reloaded while the busy mark is still held, and only after a success; a refused request
  // returns above with the lists untouched.
  co_await reloadFriends();
  showNotice("Request sent to " + *added + ".");
  end();
  co_return true;
}

// The lists are reloaded after a failure as well, since the request may have changed on the
// backend. The error waits in a local until the reload is over and goes out with end().
Task<void> CommunityProfile::accept(std::string userId) {
  if (!begin()) co_return;
  community::BackendResult<void> done =
      co_await community::acceptFriend(d_.backend, std::move(userId));
  std::optional<std::string> error;
  if (!done.ok()) error = community::describeError(done.error());
  co_await reloadFriends();
  end(std::move(error));
}

Task<void> CommunityProfile::remove(std::string userId) {
  if (!begin()) co_return;
  community::BackendResult<void> done = co_await community::unfriend(d_.backend, std::move(userId));
  std::optional<std::string> error;
  if (!done.ok()) error = community::describeError(done.error());
  co_await reloadFriends();
  end(std::move(error));
}

// Shows the empty view with its loading mark at once, then fills it. If friend B is opened while
// A's answer is on its way, the generation has moved on and A's rigs are dropped instead of
// appearing under B's name.
Task<void> CommunityProfile::openRigs(std::string friendId, std::string friendName) {
  const int generation = ++generation_;
  copy_.forget();
  view_ = RigsView{};
  view_->friendId = friendId;
  view_->friendName = std::move(friendName);
  view_->loading = true;
  notify();
  // The answer is not limited to this friend; friendRigsOf() picks the rows by owner.
  community::BackendResult<std::vector<community::FriendRigRow>> rows =
      co_await community::listFriendDevices(d_.backend);
  if (generation != generation_ || !view_) co_return;
  view_->loading = false;
  if (rows.ok())
    view_->rigs = friendRigsOf(*rows, friendId);
  else
    view_->error = community::describeError(rows.error());
  notify();
}

void CommunityProfile::closeRigs() {
  // An answer still on its way belongs to the closed view and must not be taken.
  ++generation_;
  copy_.forget();
  view_.reset();
  notify();
}

// Looks the profile up in the open view by rig id and by the slot it carries, not by its place in
// the list. False without an open view, a connected rig or a match; the target's range and a copy
// already running are checked by FriendCopy.
Task<bool> CommunityProfile::copy(std::string deviceId, int profileSlot, int target) {
  if (!view_ || !d_.state().connected) co_return false;
  for (const FriendRig& rig : view_->rigs) {
    if (rig.row.deviceId != deviceId) continue;
    for (const rig::SharedProfile& p : rig.profiles) {
      if (p.slot != profileSlot) continue;
      const rig::SharedProfile profile = p;  // the view may change while the write runs
      const bool confirmed = co_await copy_.copy(std::move(deviceId), profile, target);
      co_return confirmed;
    }
  }
  co_return false;
}

// Rig patches that leave the connection and the model alone end at the comparison, so they cause
// no new state. A connected rig whose type is not known yet counts as none.
void CommunityProfile::onRigChange() {
  const rig::RigState& s = d_.state();
  std::optional<std::string> type;
  if (s.connected && s.deviceType) type = std::string(rig::deviceTypeId(*s.deviceType));
  if (type == connectedType_) return;
  connectedType_ = std::move(type);
  notify();
}

// Raising the generation makes friend lists and rigs still on their way fall away. connectedType_
// stays, because it describes the user's rig and not the account.
void CommunityProfile::reset() {
  ++generation_;
  loading_ = false;
  notice_.reset();
  nameRequest_.reset();
  lists_ = {};
  view_.reset();
  copy_.forget();
  notify();
}

Json CommunityProfile::rigsViewJson() const {
  if (!view_) return nullptr;
  const std::int64_t now = d_.clock.nowMs();
  Json rigs = Json::array();
  for (const FriendRig& rig : view_->rigs) {
    const community::FriendRigRow& row = rig.row;
    const std::string label = typeLabel(row.deviceType);
    // Cycles and seconds are rounded to whole numbers first: 12.6 cycles read "13 cycles". The age
    // is added only when the row has a time that relativeAge() can read.
    std::string detail = std::to_string(std::llround(row.totalCycles)) + " cycles · " +
                         community::formatDuration(std::llround(row.totalSeconds));
    if (!row.updatedAt.empty())
      if (const std::optional<std::string> age = community::relativeAge(Json(row.updatedAt), now))
        detail += " · " + *age;
    Json profiles = Json::array();
    for (const rig::SharedProfile& p : rig.profiles) profiles.push_back(profileJson(p, row));
    rigs.push_back({{"deviceId", row.deviceId},
                    {"deviceType", row.deviceType},
                    {"typeLabel", label},
                    {"title", row.nickname.empty() ? label : row.nickname},
                    {"detail", detail},
                    {"decodeError", textOrNull(rig.decodeError)},
                    {"profiles", profiles}});
  }
  // The view has one error line for two sources: a failure to load the rigs comes first, then the
  // copier's error.
  Json copy = copy_.toJson();
  return {{"friendId", view_->friendId},
          {"friendName", view_->friendName},
          {"loading", view_->loading},
          {"error", view_->error ? Json(*view_->error) : copy["error"]},
          {"rigs", rigs},
          {"copying", copy["copying"]},
          {"copied", copy["copied"]}};
}

Json CommunityProfile::toJson() const {
  const auto entries = [](const std::vector<community::Friend>& list) {
    Json out = Json::array();
    for (const community::Friend& f : list) out.push_back({{"id", f.id}, {"name", f.name}});
    return out;
  };
  Json request = nullptr;
  if (nameRequest_)
    request = {{"requestedName", nameRequest_->requestedName},
               {"status", nameRequest_->status},
               {"rejectReason",
                nameRequest_->rejectReason.empty() ? Json() : Json(nameRequest_->rejectReason)}};
  Json connected = nullptr;
  if (connectedType_)
    connected = {{"deviceType", *connectedType_}, {"typeLabel", typeLabel(*connectedType_)}};
  // A running copy does not hold the activity's mark, so it is added to busy here. refreshEnabled
  // looks at the mark and the cooldown only.
  return {{"loading", loading_},
          {"busy", d_.activity.busy() || copy_.copying()},
          {"error", textOrNull(d_.activity.error())},
          {"notice", textOrNull(notice_)},
          {"nameRequest", request},
          {"friends", entries(lists_.friends)},
          {"incoming", entries(lists_.incoming)},
          {"outgoing", entries(lists_.outgoing)},
          {"refreshLabel", refresh_.label()},
          {"refreshEnabled", refresh_.enabled() && !d_.activity.busy()},
          {"connected", connected},
          {"rigsView", rigsViewJson()}};
}

// Takes the single listener slot, so a listener set earlier is replaced. The handlers hold this,
// so the object must live as long as the table can call them.
void CommunityProfile::registerCommands(CommandTable& table) {
  setChangeListener(emitOnChange(table, EVENT_PROFILE_STATE, *this));
  const auto add = [&table](const char* name, PageHandler handler) {
    table.add(name, pageArgs(name), std::move(handler));
  };
  const auto text = [](const Json& args, const char* member) {
    return args[member].get<std::string>();
  };
  add(CMD_PROFILE_GET_STATE, [this](Json) -> Task<CommandResult> { co_return toJson(); });
  add(CMD_PROFILE_LOAD, [this](Json) -> Task<CommandResult> {
    co_await load();
    co_return Json(nullptr);
  });
  add(CMD_PROFILE_CHECK_NAME, [text](Json args) -> Task<CommandResult> {
    co_return textOrNull(community::validateDisplayName(text(args, "name")));
  });
  add(CMD_PROFILE_REQUEST_NAME, [this, text](Json args) -> Task<CommandResult> {
    const bool stored = co_await requestName(text(args, "name"));
    co_return Json(stored);
  });
  add(CMD_FRIENDS_ADD, [this, text](Json args) -> Task<CommandResult> {
    const bool sent = co_await addFriend(text(args, "code"));
    co_return Json(sent);
  });
  add(CMD_FRIENDS_ACCEPT, [this, text](Json args) -> Task<CommandResult> {
    co_await accept(text(args, "id"));
    co_return Json(nullptr);
  });
  add(CMD_FRIENDS_REMOVE, [this, text](Json args) -> Task<CommandResult> {
    co_await remove(text(args, "id"));
    co_return Json(nullptr);
  });
  add(CMD_FRIENDS_REFRESH, [this](Json) -> Task<CommandResult> {
    const bool reloaded = co_await refresh();
    co_return Json(reloaded);
  });
  add(CMD_FRIEND_RIGS_OPEN, [this, text](Json args) -> Task<CommandResult> {
    co_await openRigs(text(args, "id"), text(args, "name"));
    co_return Json(nullptr);
  });
  add(CMD_FRIEND_RIGS_CLOSE, [this](Json) -> Task<CommandResult> {
    closeRigs();
    co_return Json(nullptr);
  });
  add(CMD_FRIEND_RIGS_COPY, [this, text](Json args) -> Task<CommandResult> {
    // get<int>() would cut 2.7 down to 2 and copy the wrong slot, so fractions are refused before
    // the conversion.
    if (!args["slot"].is_number_integer() || !args["target"].is_number_integer())
      co_return fail("slot and target must be whole numbers");
    const bool confirmed =
        co_await copy(text(args, "deviceId"), args["slot"].get<int>(), args["target"].get<int>());
    co_return Json(confirmed);
  });
}

}  // namespace trovik::app
