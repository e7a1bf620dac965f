#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/controller_rig.h"
#include "app/hold_durations.h"
#include "app/profile_write.h"
#include "community/friends.h"
#include "core/clock.h"
#include "core/host_commands.h"
#include "core/task.h"
#include "core/task_set.h"
#include "rig/share_code.h"

namespace trovik::app {

// A friend's published rig with the profiles of its share code.
struct FriendRig {
  community::FriendRigRow row;
  std::vector<rig::SharedProfile> profiles;
  // The decoder's message ("Unreadable code" without one) when the code could not be read;
  // the profiles are empty then.
  std::optional<std::string> decodeError;
};

FriendRig decodeFriendRig(community::FriendRigRow row);
// The rigs of one friend, in the order of the answer.
std::vector<FriendRig> friendRigsOf(const std::vector<community::FriendRigRow>& rows,
                                    const std::string& ownerId);

inline constexpr const char* FRIEND_COPY_UNCONFIRMED =
    "The device didn't confirm the write. Try again.";
inline constexpr Duration FRIEND_COPY_DONE_SHOWN{2200};

// What the write of one copied profile takes: the mode code at the profile's index (Steady
// for an index out of range), and the curve as decoded for Custom.
ProfileWrite friendCopyWrite(const rig::SharedProfile& profile, int slot);

// Copying a friend's profile into one of the user's slots: one copy at a time, the profile
// being copied marked, "Copied" in place of its button for 2200 ms after a confirmed write,
// the unconfirmed write's text in the error line otherwise.
class FriendCopy {
 public:
  // Writes one profile and verifies it (writeProfileAndVerify with the app's rig).
  using Writer = std::function<Task<bool>(ProfileWrite)>;

  FriendCopy(Clock& clock, Writer writer);
  ~FriendCopy();
  FriendCopy(const FriendCopy&) = delete;
  FriendCopy& operator=(const FriendCopy&) = delete;

  void setChangeListener(std::function<void()> listener) { changed_ = std::move(listener); }

  // Copies `profile` of rig `deviceId` into `slot` (1–5); false (nothing happens) while
  // another copy runs or for a slot outside 1–5. Resolves when the write ended.
  Task<bool> copy(std::string deviceId, rig::SharedProfile profile, int slot);

  bool copying() const { return copying_.has_value(); }
  // The view the copies were made from is gone (another friend's view, sign-out): their
  // "Copied" and error go with it, also those of a write still on its way.
  void forget();
  // {"copying": {deviceId, slot} or null, "copied": {deviceId, slot} or null, "error"}.
  Json toJson() const;

 private:
  struct Mark {
    std::string deviceId;
    int slot = 0;  // the profile's own slot in the friend's code
  };
  void notify();

  Clock& clock_;
  Writer writer_;
  std::function<void()> changed_;
  std::optional<Mark> copying_;
  std::optional<Mark> copied_;
  std::optional<std::string> error_;
  std::optional<TimerId> copiedTimer_;
  // Each forget(); a write that started before one keeps its outcome to itself.
  int view_ = 0;
};

}  // namespace trovik::app
