#include "app/social/rig_claim.h"

namespace trovik::app {

RigClaim::RigClaim(community::Backend& backend, community::RigRegistry& registry, Hooks hooks)
    : backend_(backend), registry_(registry), hooks_(std::move(hooks)) {}

void RigClaim::onRigChange() {
  const rig::RigState& s = hooks_.state();
  if (open_ && (!s.connected || s.connectionId != openFor_)) close();
  if (!hooks_.communityOn()) return;
  if (!s.connected || s.postConnectSyncing || s.linkA3 < 5 || !s.linkSerial || !s.deviceType)
    return;
  if (consideredFor_ == s.connectionId) return;
  consideredFor_ = s.connectionId;
  tasks_.spawn(consider(s.connectionId));
}

// Asks only a signed-in user about a rig that is neither ignored nor already theirs. A check
// that failed (or found nobody signed in) is tried again on the next change of the rig.
Task<void> RigClaim::consider(std::int64_t connectionId) {
  const auto current = [this, connectionId] {
    const rig::RigState& s = hooks_.state();
    return s.connected && s.connectionId == connectionId;
  };
  const auto retryLater = [this, connectionId] {
    if (consideredFor_ == connectionId) consideredFor_.reset();
  };
  if (!backend_.configured()) co_return;
  community::BackendResult<std::optional<community::AuthUser>> user =
      co_await backend_.currentUser();
  if (!current()) co_return;
  if (!user.ok() || !user->has_value()) {
    retryLater();
    co_return;
  }
  const std::optional<community::ReadyLink> link = community::readyLink(hooks_.state());
  if (!link || registry_.isRigIgnored(link->serial)) co_return;
  community::BackendResult<std::optional<std::string>> owned =
      co_await registry_.ownedDevice(link->name, link->type, link->serial);
  if (!current()) co_return;
  if (!owned.ok()) {
    retryLater();
    co_return;
  }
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
  busy_ = false;
  openFor_ = s.connectionId;
  link_ = link;
  notifyChanged();
}

Task<void> RigClaim::yes() {
  if (!open_ || busy_ || !link_) co_return;
  busy_ = true;
  notifyChanged();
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
