#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "community/backend.h"
#include "core/preference_store.h"
#include "core/shared_one_shot.h"
#include "core/task_set.h"
#include "rig/rig_state.h"
#include "rig/rig_types.h"

namespace trovik::community {

// Serial fingerprints of rigs the user confirmed as theirs on this device (JSON array).
inline constexpr const char* CLAIMED_RIGS_PREF = "switch2_claimed_rigs";
// Serial fingerprints of rigs the user asked never to be asked about again.
inline constexpr const char* IGNORED_RIGS_PREF = "switch2_ignored_rigs";

// "s:" + 16 hex digits of the salted SHA-256 of the serial (trimmed, upper case); none for a
// missing or blank serial. The salt is the same in every build, or registered rigs are lost.
std::optional<std::string> serialFingerprint(std::optional<std::string_view> serial);
// 16 hex digits of the salted SHA-256 of type and name (trimmed, lower case, white space runs
// as one space); none for a missing or blank name.
std::optional<std::string> deviceFingerprint(std::optional<std::string_view> name,
                                             rig::DeviceType type);

// A rig whose link is far enough along to be recognised: connected, its model known, five
// profile reports in and its serial read.
struct ReadyLink {
  rig::DeviceType type;
  std::string serial;
  std::optional<std::string> name;
};
// Profile-temperature reports a link needs before the rig counts as ready.
inline constexpr std::int64_t READY_LINK_A3 = 5;
std::optional<ReadyLink> readyLink(const rig::RigState& state);
// Counters worth uploading: both lifetime totals above zero.
bool hasUsableStats(const rig::RigState& state);

// One registered rig as "Your rigs" lists it.
struct DeviceEntry {
  std::string id;
  std::string deviceType;
  std::optional<std::string> nickname;
  std::optional<std::string> shareCode;
  std::optional<std::string> profilesUpdatedAt;
  std::optional<std::string> createdAt;
  std::int64_t totalCycles = 0;
  std::int64_t totalSeconds = 0;
  bool operator==(const DeviceEntry&) const = default;
};

// The rig registry on the account: rigs are known to the backend only by their fingerprints.
// Remembers on this device which rigs the user claimed or asked never to be asked about.
class RigRegistry {
 public:
  RigRegistry(Backend& backend, PreferenceStore& prefs);
  RigRegistry(const RigRegistry&) = delete;
  RigRegistry& operator=(const RigRegistry&) = delete;

  // The caller's rig, registered first when it is not yet. Two callers asking for the same
  // rig at once share one backend call.
  Task<BackendResult<std::string>> matchDevice(std::optional<std::string> name,
                                               rig::DeviceType type,
                                               std::optional<std::string> serial);
  // The caller's rig, or none; registers nothing.
  Task<BackendResult<std::optional<std::string>>> findDevice(std::optional<std::string> name,
                                                             rig::DeviceType type,
                                                             std::optional<std::string> serial);
  // findDevice, or for a rig claimed here before, matchDevice (it is registered again).
  Task<BackendResult<std::optional<std::string>>> ownedDevice(std::optional<std::string> name,
                                                              rig::DeviceType type,
                                                              std::optional<std::string> serial);
  // "Yes, this is my rig": registers it and stops ignoring it.
  Task<BackendResult<std::string>> claimRig(std::optional<std::string> name, rig::DeviceType type,
                                            std::optional<std::string> serial);
  // Not asked about again in this run; with forever, never on this device.
  void ignoreRig(std::string_view serial, bool forever);
  bool isRigIgnored(std::string_view serial) const;
  void clearClaimedRigs();

  Task<BackendResult<std::vector<DeviceEntry>>> listDevices();
  // Trimmed, at most 40 characters; an empty name clears the nickname.
  Task<BackendResult<void>> renameSlot(std::string deviceId, std::string name);
  Task<BackendResult<void>> removeSlot(std::string deviceId);
  // Replaces the stored counters of the rig with these.
  Task<BackendResult<void>> repairDeviceStats(std::string deviceId, rig::RigStats stats);

 private:
  using Shared = SharedOneShot<BackendResult<std::string>>;
  Task<void> runMatch(std::string key, Json params, Shared done);

  Backend& backend_;
  PreferenceStore& prefs_;
  std::set<std::string> ignoredThisRun_;
  std::map<std::string, Shared> inFlight_;
  TaskSet calls_;
};

// Reads a list of fingerprints from the store; anything but a JSON array reads as empty and
// entries that are not text are dropped.
std::vector<std::string> readFingerprintList(const PreferenceStore& prefs, std::string_view key);

// The text of the first `limit` code points of a UTF-8 text.
std::string firstCodePoints(std::string_view text, std::size_t limit);

}  // namespace trovik::community
