#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "community/backend.h"
#include "community/rig_registry.h"
#include "core/clock.h"
#include "core/preference_store.h"
#include "rig/rig_state.h"

namespace trovik::community {

// Per device type ("_switch2", "_switchgo"): the summary of the last successful upload and
// its time in milliseconds since 1970.
inline constexpr const char* LAST_PAYLOAD_PREF = "switch2_social_last_payload";
inline constexpr const char* LAST_SYNC_PREF = "switch2_social_last_sync";
// A change that adds no cycles and no heating time goes up at most this often.
inline constexpr std::int64_t SYNC_SPACING_MS = 300'000;

// Why a sync sent nothing.
enum class SyncSkip { NotReady, Unchanged, TooSoon, NotYours, RigChanged };
// "not-ready", "unchanged", "too-soon", "not-yours", "rig-changed".
std::string_view syncSkipName(SyncSkip skip);

struct SyncOutcome {
  std::optional<std::string> deviceId;  // set when synced
  std::optional<SyncSkip> skipped;      // set when not
  bool synced() const { return deviceId.has_value(); }
  bool operator==(const SyncOutcome&) const = default;
};

struct SyncOptions {
  // Uploads even when nothing changed or the last upload was recent.
  bool force = false;
  // False once the link the sync started on is gone; checked before each write.
  std::function<bool()> stillCurrent;
};

// The rig's five profiles as one share code (empty slots for profiles without a temperature).
std::string buildShareCode(const rig::RigState& state);
// What an upload carries, as compact JSON text with its members in a fixed order, so two
// summaries compare as text.
std::string syncSummary(const rig::RigState& state);

// Uploads the connected rig's counters and profiles to the account, skipping uploads that
// would change nothing and spacing out those that add no usage.
class RigSync {
 public:
  RigSync(Clock& clock, Backend& backend, PreferenceStore& prefs, RigRegistry& registry);

  // Also run by clearSyncState: the profile-name cache lives elsewhere.
  void setProfileNameCacheClear(std::function<void()> clear) { clearNames_ = std::move(clear); }

  Task<BackendResult<SyncOutcome>> syncDevice(rig::RigState state, SyncOptions options);
  // Forgets the last uploads, the profile-name cache and the claimed rigs.
  void clearSyncState();
  // "Fix stats": the account's counters of `deviceId` become the connected rig's own.
  Task<BackendResult<void>> repairStats(rig::RigState state, std::string deviceId,
                                        std::function<bool()> stillCurrent);

 private:
  bool tooSoon(const rig::RigState& state, const std::string& typeId) const;

  Clock& clock_;
  Backend& backend_;
  PreferenceStore& prefs_;
  RigRegistry& registry_;
  std::function<void()> clearNames_;
};

}  // namespace trovik::community
