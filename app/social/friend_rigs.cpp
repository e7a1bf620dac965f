/*
 * Decodes the share codes of friends' rigs and copies a chosen profile to the user's rig.
 * FriendCopy::copy() marks the profile, awaits the writer and then shows either the "Copied" mark
 * or the error. forget() moves view_, by which a write still running learns that its outcome is no
 * longer wanted.
 */
#include "app/social/friend_rigs.h"

#include <utility>

#include "app/profile_write.h"

namespace trovik::app {

FriendRig decodeFriendRig(community::FriendRigRow row) {
  FriendRig rig;
  // The code is read before the row is moved into the rig below. A failed decode still yields a
  // rig, with its row and the message.
  Result<std::vector<rig::SharedProfile>> decoded = rig::decodeProfileShareCode(row.shareCode);
  if (decoded.ok()) {
    rig.profiles = std::move(*decoded);
  } else {
    rig.decodeError = decoded.error().empty() ? std::string("Unreadable code") : decoded.error();
  }
  rig.row = std::move(row);
  return rig;
}

std::vector<FriendRig> friendRigsOf(const std::vector<community::FriendRigRow>& rows,
                                    const std::string& ownerId) {
  std::vector<FriendRig> out;
  for (const community::FriendRigRow& row : rows)
    if (row.ownerId == ownerId) out.push_back(decodeFriendRig(row));
  return out;
}

ProfileWrite friendCopyWrite(const rig::SharedProfile& profile, int slot) {
  ProfileWrite write;
  write.profile = slot;
  write.tempF = profile.temperature;
  write.mode = rig::importedHeatModeCode(profile.modeIdx);
  write.holdSeconds = profile.holdTime;
  // A curve that comes with another mode index is left out of the write.
  if (profile.modeIdx == 5) write.curve = profile.customCurve;
  return write;
}

FriendCopy::FriendCopy(Clock& clock, Writer writer) : clock_(clock), writer_(std::move(writer)) {}

FriendCopy::~FriendCopy() {
  // The timer's callback holds this and must not fire after the object is gone.
  if (copiedTimer_) clock_.cancelTimer(*copiedTimer_);
}

void FriendCopy::notify() {
  if (changed_) changed_();
}

Task<bool> FriendCopy::copy(std::string deviceId, rig::SharedProfile profile, int slot) {
  if (copying_ || slot < 1 || slot > 5) co_return false;
  copying_ = Mark{deviceId, profile.slot};
  error_.reset();
  notify();
  ProfileWrite write = friendCopyWrite(profile, slot);
  const int view = view_;
  const bool confirmed = co_await writer_(std::move(write));
  // forget() leaves copying_ set, since the write goes on and must keep a second one out; the mark
  // is lifted here.
  if (view != view_) {
    copying_.reset();
    notify();
    co_return confirmed;
  }
  if (confirmed) {
    // With copies confirmed at 0 and 1000 ms, the first timer would remove the second mark at 2200
    // instead of 3200 ms.
    if (copiedTimer_) clock_.cancelTimer(*copiedTimer_);
    copied_ = Mark{deviceId, profile.slot};
    copiedTimer_ = clock_.startTimer(FRIEND_COPY_DONE_SHOWN, [this] {
      copiedTimer_.reset();
      copied_.reset();
      notify();
    });
  } else {
    error_ = FRIEND_COPY_UNCONFIRMED;
  }
  copying_.reset();
  notify();
  co_return confirmed;
}

void FriendCopy::forget() {
  ++view_;
  if (copiedTimer_) clock_.cancelTimer(*copiedTimer_);
  copiedTimer_.reset();
  copied_.reset();
  error_.reset();
  notify();
}

Json FriendCopy::toJson() const {
  const auto mark = [](const std::optional<Mark>& m) {
    if (!m) return Json(nullptr);
    Json j = Json::object();
    j["deviceId"] = m->deviceId;
    j["slot"] = m->slot;
    return j;
  };
  Json j = Json::object();
  j["copying"] = mark(copying_);
  j["copied"] = mark(copied_);
  j["error"] = error_ ? Json(*error_) : Json(nullptr);
  return j;
}

}  // namespace trovik::app
