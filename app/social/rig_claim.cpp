/*
 * Decides when to ask whether the connected rig belongs to the user, and carries out the answer.
 * Rig reports enter through onRigChange, which closes a question whose link has gone and spawns a
 * check for a new connection; the check opens the question if that connection is still up after
 * the backend has answered. consideredFor_ marks a connection as handled, and failedFor_ marks it
 * as open to a retry by the timer or retryNow. The answers work on link_, the copy taken when the
 * question opened, not on the live state.
 */
#include "app/social/rig_claim.h"

#include <algorithm>

namespace trovik::app {

RigClaim::RigClaim(Clock& clock, community::Backend& backend, community::RigRegistry& registry,
                   Hooks hooks)
    : backend_(backend), registry_(registry), hooks_(std::move(hooks)), retry_(clock) {}

void RigClaim::onRigChange() {
  const rig::RigState& s = hooks_.state();
  // Comes before the community test, so a question for a lost link closes even when the community
  // is switched off.
  if (open_ && (!s.connected || s.connectionId != openFor_)) close();
  if (!hooks_.communityOn()) return;
  if (!s.connected || s.postConnectSyncing || s.linkA3 < 5 || !s.linkSerial || !s.deviceType)
    return;
  if (consideredFor_ == s.connectionId) return;
  // A retry of the connection that failed keeps its grown delay; another connection starts from
  // RETRY_FIRST.
  if (failedFor_ != s.connectionId) {
    failedFor_.reset();
    retry_.cancel();
    backoff_ = RETRY_FIRST;
  }
  // Set before the check starts, so reports that arrive while it waits for the backend do not
  // start a second one.
  consideredFor_ = s.connectionId;
  tasks_.spawn(consider(s.connectionId));
}

void RigClaim::retryNow() {
  if (failedFor_ && consideredFor_ == failedFor_) consideredFor_.reset();
  retry_.cancel();
  onRigChange();
}

void RigClaim::retryLater(std::int64_t connectionId, bool backOff) {
  // A newer connection has taken over, so the late failure must not touch its retry state.
  if (consideredFor_ != connectionId) return;
  failedFor_ = connectionId;
  if (!backOff) return;
  retry_.start(backoff_, [this, connectionId] {
    if (consideredFor_ == connectionId) consideredFor_.reset();
    onRigChange();
  });
  // Delays run 10, 20, 40, 80 and 160 s, then stay at 300 s, because 320 is over the limit.
  backoff_ = std::min(backoff_ * 2, RETRY_MAX);
}

// Asks only a signed-in user about a rig that is neither ignored nor already theirs.
Task<void> RigClaim::consider(std::int64_t connectionId) {
  const auto current = [this, connectionId] {
    const rig::RigState& s = hooks_.state();
    return s.connected && s.connectionId == connectionId;
  };
  if (!backend_.configured()) co_return;
  community::BackendResult<std::optional<community::AuthUser>> user =
      co_await backend_.currentUser();
  if (!current()) co_return;
  if (!user.ok() || !user->has_value()) {
    // With nobody signed in the call itself succeeded, so no timer is started and the check waits
    // for retryNow.
    retryLater(connectionId, !user.ok());
    co_return;
  }
  const std::optional<community::ReadyLink> link = community::readyLink(hooks_.state());
  if (!link || registry_.isRigIgnored(link->serial)) co_return;
  community::BackendResult<std::optional<std::string>> owned =
      co_await registry_.ownedDevice(link->name, link->type, link->serial);
  if (!current()) co_return;
  if (!owned.ok()) {
    retryLater(connectionId, true);
    co_return;
  }
  failedFor_.reset();
  // ask() may have opened the question during the await.
  if (owned->has_value() || open_) co_return;
  open_ = true;
  openFor_ = connectionId;
  link_ = link;
  notifyChanged();
}

void RigClaim::ask() {
  const rig::RigState& s = hooks_.state();
  const std::optional<community::ReadyLink> link = community::readyLink(s);
  if (!link || (open_ && openFor_ == s.connectionId)) return;
  open_ = true;
  // A "Yes" still running for an earlier connection must not block this new question.
  busy_ = false;
  openFor_ = s.connectionId;
  link_ = link;
  notifyChanged();
}

Task<void> RigClaim::yes() {
  if (!open_ || busy_ || !link_) co_return;
  busy_ = true;
  notifyChanged();
  // Both are copied before the await, since close() or ask() can replace the members meanwhile.
  const std::int64_t connectionId = openFor_;
  const community::ReadyLink link = *link_;
  community::BackendResult<std::string> claimed =
      co_await registry_.claimRig(link.name, link.type, link.serial);
  const bool stillOpen = open_ && openFor_ == connectionId;
  if (!claimed.ok()) {
    // The question stays for another try, without a message.
    if (stillOpen) {
      busy_ = false;
      notifyChanged();
    }
    co_return;
  }
  if (stillOpen) close();
  // Runs even if the question has closed, because the rig is registered by now; the receiver
  // checks the connection itself.
  if (hooks_.claimed) hooks_.claimed(connectionId);
}

void RigClaim::no(bool forever) {
  if (!open_ || busy_ || !link_) return;
  registry_.ignoreRig(link_->serial, forever);
  close();
}

void RigClaim::close() {
  open_ = false;
  busy_ = false;
  link_.reset();
  notifyChanged();
}

void RigClaim::notifyChanged() {
  if (hooks_.changed) hooks_.changed();
}

Json RigClaim::toJson() const {
  std::string name;
  if (link_)
    name = link_->name && !link_->name->empty() ? *link_->name
                                                : std::string(rig::modelName(link_->type));
  return {{"open", visible()}, {"name", name}, {"busy", busy_}};
}

}  // namespace trovik::app
