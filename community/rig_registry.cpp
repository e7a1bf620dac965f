/*
 * Turns a rig's serial and name into salted hashes and uses them to find, register, list, rename
 * and remove rigs in the account's backend tables. The lookups send the hashes, not the serial or
 * name, through deviceParams, and get back a rig id as text. Two lists of serial fingerprints in
 * the preference store, claimed and ignored, plus an in-memory set for this run, record what the
 * user decided about a rig. Claiming depends on a successful match, and ownedDevice reads the
 * claimed list to decide whether a rig the backend doesn't find may be registered again. Backend
 * failures travel back as results.
 */
#include "community/rig_registry.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "community/accounts.h"
#include "community/counter.h"
#include "community/sha256.h"
#include "core/settle_guard.h"

namespace trovik::community {
namespace {

// Goes in front of the cleaned serial before hashing. The claimed and ignored lists hold the
// resulting fingerprints too, so another salt would also make those local lists match nothing.
constexpr const char* SERIAL_SALT = "pomfre-tildac-v4:";
constexpr const char* NAME_SALT = "gablin-hostry-v5:";
// PostgREST's code for a function it can't find. findDevice reads it as "no rig found" instead of
// an error.
constexpr const char* NO_FUNCTION = "PGRST202";
constexpr std::size_t NICKNAME_MAX = 40;
// Shared by both queries of listDevices, so the fallback without counters returns the same rig
// fields. entriesOf reads these names.
constexpr const char* DEVICE_COLUMNS =
    "id, device_type, nickname, share_code, profiles_updated_at, created_at";

// White space as the page's scripts know it (trim and \s): the ASCII controls, the space,
// no-break spaces, the Unicode space separators, line and paragraph separators, the BOM.
bool isScriptSpace(UChar32 c) {
  return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f ||
         c == 0x3000 || c == 0xfeff;
}

// Trimmed, and each inner run of white space as one space.
icu::UnicodeString collapsed(std::string_view text) {
  // ICU works in UTF-16, so the code below steps by code point: a character outside the basic
  // plane takes two units.
  const icu::UnicodeString in = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  icu::UnicodeString out;
  bool pendingSpace = false;
  for (int32_t i = 0; i < in.length();) {
    const UChar32 c = in.char32At(i);
    i += U16_LENGTH(c);
    if (isScriptSpace(c)) {
      pendingSpace = true;
      continue;
    }
    // A space is written only once a visible character follows it and something stands before it.
    // So "  My   Rig " gives "My Rig": the leading run finds the output empty and the trailing run
    // is never followed by anything.
    if (pendingSpace && !out.isEmpty()) out.append(static_cast<UChar>(' '));
    pendingSpace = false;
    out.append(c);
  }
  return out;
}

// Trimmed only: inner white space stays as it was.
std::string trimmed(std::string_view text) {
  const icu::UnicodeString in = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t begin = 0;
  int32_t end = in.length();
  while (begin < end && isScriptSpace(in.char32At(begin))) begin += U16_LENGTH(in.char32At(begin));
  // Walks back from the end by whole code points, so a surrogate pair is not split. Stopping at
  // begin leaves an empty range for text that is all white space.
  while (end > begin) {
    const int32_t last = in.moveIndex32(end, -1);
    if (!isScriptSpace(in.char32At(last))) break;
    end = last;
  }
  std::string out;
  icu::UnicodeString(in, begin, end - begin).toUTF8String(out);
  return out;
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// A missing key is sent as an explicit JSON null, so the parameter is present in every call.
Json keyOrNull(const std::optional<std::string>& key) {
  return key ? Json(*key) : Json(nullptr);
}

// Builds the parameters that match_device and find_device share. Callers check the serial first,
// so p_serial_key is text by the time these are used, while p_name_key may be null.
Json deviceParams(const std::optional<std::string>& name, rig::DeviceType type,
                  const std::optional<std::string>& serial) {
  Json params = Json::object();
  params["p_serial_key"] = keyOrNull(serialFingerprint(serial));
  params["p_name_key"] = keyOrNull(deviceFingerprint(name, type));
  params["p_type"] = std::string(rig::deviceTypeId(type));
  return params;
}

// For answers that arrived but hold neither an id nor, in find_device, a null.
BackendError oddAnswer(std::string_view function) {
  return textError("The backend answered " + std::string(function) +
                   " with something that is not a rig id.");
}

// A JSON null, a missing member and a value of another type all read as absent.
std::optional<std::string> optionalText(const Json& row, const char* key) {
  const auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::int64_t counter(const Json& stats, const char* key) {
  return counterAt(stats, key);
}

// The embedded counters come as an object or as a list whose first element counts.
Json embeddedStats(const Json& row) {
  const auto it = row.find("device_stats");
  if (it == row.end()) return nullptr;
  // An empty list means no counters row; the null then goes to the counter reads in place of an
  // object.
  if (it->is_array()) return it->empty() ? Json(nullptr) : it->front();
  return *it;
}

std::vector<DeviceEntry> entriesOf(const Json& rows) {
  std::vector<DeviceEntry> out;
  if (!rows.is_array()) return out;
  for (const Json& row : rows) {
    // A row without a text id is dropped, because renaming and removing address a rig by that id.
    // The other rows still list.
    if (!row.is_object() || !row.contains("id") || !row["id"].is_string()) continue;
    DeviceEntry e;
    e.id = row["id"].get<std::string>();
    // A row without a readable type is listed as a switch2.
    e.deviceType = optionalText(row, "device_type").value_or("switch2");
    e.nickname = optionalText(row, "nickname");
    e.shareCode = optionalText(row, "share_code");
    e.profilesUpdatedAt = optionalText(row, "profiles_updated_at");
    e.createdAt = optionalText(row, "created_at");
    const Json stats = embeddedStats(row);
    e.totalCycles = counter(stats, "total_cycles");
    e.totalSeconds = counter(stats, "total_seconds");
    out.push_back(std::move(e));
  }
  return out;
}

// Replaces the whole stored list, so callers read it, change it and write it back in one go.
void writeList(PreferenceStore& prefs, std::string_view key, const std::vector<std::string>& list) {
  prefs.set(key, Json(list).dump());
}

}  // namespace

std::optional<std::string> serialFingerprint(std::optional<std::string_view> serial) {
  if (!serial) return std::nullopt;
  // Trimmed only: inner spaces of a serial stay as they are.
  icu::UnicodeString clean = icu::UnicodeString::fromUTF8(trimmed(*serial));
  if (clean.isEmpty()) return std::nullopt;
  // The root locale keeps upper-casing independent of the device's language. Under Turkish rules
  // "i" would become a dotted capital, and the same serial would hash differently on another
  // device.
  clean.toUpper(icu::Locale::getRoot());
  // The result is 18 characters long. The "s:" keeps it apart from a name fingerprint, which is 16
  // bare hex digits.
  return "s:" + sha256Hex(SERIAL_SALT + utf8(clean)).substr(0, 16);
}

std::optional<std::string> deviceFingerprint(std::optional<std::string_view> name,
                                             rig::DeviceType type) {
  if (!name) return std::nullopt;
  icu::UnicodeString clean = collapsed(*name);
  if (clean.isEmpty()) return std::nullopt;
  clean.toLower(icu::Locale::getRoot());
  // The type is part of the hashed text, so rigs of two types with the same name get different
  // keys.
  return sha256Hex(std::string(NAME_SALT) + std::string(rig::deviceTypeId(type)) + ":" +
                   utf8(clean))
      .substr(0, 16);
}

std::optional<ReadyLink> readyLink(const rig::RigState& state) {
  // Each part is tested before it is dereferenced below. The name is not required: a link without
  // one is still ready and carries none.
  if (!state.connected || !state.deviceType || state.linkA3 < READY_LINK_A3 || !state.linkSerial)
    return std::nullopt;
  return ReadyLink{*state.deviceType, *state.linkSerial, state.linkName};
}

bool hasUsableStats(const rig::RigState& state) {
  // Both totals must have arrived: 12 cycles with 0 seconds does not count as usable.
  return state.stats && state.stats->totalHeatingCycles > 0 && state.stats->totalTimeSeconds > 0;
}

std::string firstCodePoints(std::string_view text, std::size_t limit) {
  const icu::UnicodeString in = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // moveIndex32 counts code points but returns a UTF-16 index. For a letter, an emoji and a letter
  // with limit 2, the text is 4 units long and the index is 3, so the emoji stays whole. Capping
  // the limit at the unit length keeps the cast in range and loses nothing, as a text never has
  // more code points than units.
  const int32_t end = in.moveIndex32(
      0, static_cast<int32_t>(std::min<std::size_t>(limit, static_cast<std::size_t>(in.length()))));
  std::string out;
  icu::UnicodeString(in, 0, end).toUTF8String(out);
  return out;
}

std::vector<std::string> readFingerprintList(const PreferenceStore& prefs, std::string_view key) {
  std::vector<std::string> out;
  const std::optional<std::string> text = prefs.get(key);
  if (!text) return out;
  // Exceptions are off: broken JSON gives a discarded value, which fails the array test and reads
  // as an empty list.
  const Json list = Json::parse(*text, nullptr, false);
  if (!list.is_array()) return out;
  for (const Json& item : list)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

// Keeps references, so both objects must outlive the registry.
RigRegistry::RigRegistry(Backend& backend, PreferenceStore& prefs)
    : backend_(backend), prefs_(prefs) {}

Task<BackendResult<std::string>> RigRegistry::matchDevice(std::optional<std::string> name,
                                                          rig::DeviceType type,
                                                          std::optional<std::string> serial) {
  // Must come before the key is built, which reads p_serial_key as text and would throw on a null.
  if (!serialFingerprint(serial))
    co_return fail(textError("This rig hasn't reported its serial yet."));
  Json params = deviceParams(name, type, serial);
  // Type, serial key and name key joined by "|"; without a name it ends in "|". Callers that give
  // different names for one serial therefore make separate calls. It is built before params is
  // moved into the call.
  const std::string key =
      params["p_type"].get<std::string>() + "|" + params["p_serial_key"].get<std::string>() + "|" +
      (params["p_name_key"].is_string() ? params["p_name_key"].get<std::string>() : std::string());
  // A call that ended by an exception failed its slot and is replaced.
  Shared done;
  if (const auto it = inFlight_.find(key); it != inFlight_.end() && !it->second.isSet()) {
    done = it->second;
  } else {
    // Stored before the call is spawned, so that even a call finishing at once would find its own
    // entry to erase.
    inFlight_.insert_or_assign(key, done);
    calls_.spawn(runMatch(key, std::move(params), done));
  }
  // First and later callers wait on the same slot and get the same answer, errors included.
  BackendResult<std::string> answer = co_await done;
  co_return answer;
}

// The call runs on its own, so a caller that goes away does not cancel it for the others.
Task<void> RigRegistry::runMatch(std::string key, Json params, Shared done) {
  // Settles the slot if the call ends by an exception, so that waiting callers are not left
  // hanging.
  const SettleGuard settle(done);
  BackendResult<Json> answer = co_await backend_.rpc("match_device", std::move(params));
  // Erased before the slot is set: a caller that wakes up and asks again starts a new call instead
  // of joining the finished one.
  inFlight_.erase(key);
  if (!answer.ok()) {
    done.set(fail(answer.error()));
  } else if (!answer->is_string()) {
    done.set(fail(oddAnswer("match_device")));
  } else {
    done.set(answer->get<std::string>());
  }
}

Task<BackendResult<std::optional<std::string>>> RigRegistry::findDevice(
    std::optional<std::string> name, rig::DeviceType type, std::optional<std::string> serial) {
  using Answer = BackendResult<std::optional<std::string>>;
  // A missing serial means "none" here, whereas matchDevice reports it as an error.
  if (!serialFingerprint(serial)) co_return Answer(std::nullopt);
  Json params = deviceParams(name, type, serial);
  BackendResult<Json> answer = co_await backend_.rpc("find_device", std::move(params));
  if (!answer.ok()) {
    // With a backend that lacks the function, ownedDevice can still go on to the claimed list.
    if (answer.error().code == NO_FUNCTION) co_return Answer(std::nullopt);
    co_return fail(answer.error());
  }
  if (answer->is_null()) co_return Answer(std::nullopt);
  if (!answer->is_string()) co_return fail(oddAnswer("find_device"));
  co_return Answer(answer->get<std::string>());
}

Task<BackendResult<std::optional<std::string>>> RigRegistry::ownedDevice(
    std::optional<std::string> name, rig::DeviceType type, std::optional<std::string> serial) {
  using Answer = BackendResult<std::optional<std::string>>;
  Answer found = co_await findDevice(name, type, serial);
  // A found id and an error both end here. Only a clean "none" goes on to the claimed list, so a
  // failed lookup does not register anything.
  if (!found.ok() || found->has_value()) co_return found;
  const std::optional<std::string> fingerprint = serialFingerprint(serial);
  const std::vector<std::string> claimed = readFingerprintList(prefs_, CLAIMED_RIGS_PREF);
  // A rig the user has not claimed on this device stays unowned; registering it is left to
  // claimRig.
  if (!fingerprint || std::find(claimed.begin(), claimed.end(), *fingerprint) == claimed.end())
    co_return Answer(std::nullopt);
  BackendResult<std::string> matched = co_await matchDevice(name, type, serial);
  if (!matched.ok()) co_return fail(matched.error());
  co_return Answer(*matched);
}

Task<BackendResult<std::string>> RigRegistry::claimRig(std::optional<std::string> name,
                                                       rig::DeviceType type,
                                                       std::optional<std::string> serial) {
  // The lists below change only after the backend has accepted the rig, so a failed claim leaves
  // an ignored rig ignored.
  BackendResult<std::string> matched = co_await matchDevice(name, type, serial);
  if (!matched.ok()) co_return matched;
  // Has a value here, because matchDevice fails for a missing or blank serial.
  const std::string fingerprint = *serialFingerprint(serial);
  ignoredThisRun_.erase(fingerprint);
  std::vector<std::string> ignored = readFingerprintList(prefs_, IGNORED_RIGS_PREF);
  // Clears the lasting mark as the line above cleared the one for this run. The store is written
  // only when something was removed.
  if (std::erase(ignored, fingerprint) > 0) writeList(prefs_, IGNORED_RIGS_PREF, ignored);
  std::vector<std::string> claimed = readFingerprintList(prefs_, CLAIMED_RIGS_PREF);
  if (std::find(claimed.begin(), claimed.end(), fingerprint) == claimed.end()) {
    claimed.push_back(fingerprint);
    writeList(prefs_, CLAIMED_RIGS_PREF, claimed);
  }
  co_return matched;
}

void RigRegistry::ignoreRig(std::string_view serial, bool forever) {
  const std::optional<std::string> fingerprint = serialFingerprint(serial);
  if (!fingerprint) return;
  // Set for a lasting request too, so the rig is ignored for this run whatever the store holds.
  ignoredThisRun_.insert(*fingerprint);
  if (!forever) return;
  std::vector<std::string> ignored = readFingerprintList(prefs_, IGNORED_RIGS_PREF);
  if (std::find(ignored.begin(), ignored.end(), *fingerprint) != ignored.end()) return;
  ignored.push_back(*fingerprint);
  writeList(prefs_, IGNORED_RIGS_PREF, ignored);
}

bool RigRegistry::isRigIgnored(std::string_view serial) const {
  const std::optional<std::string> fingerprint = serialFingerprint(serial);
  // A blank serial can't be matched to any decision, so it does not count as ignored.
  if (!fingerprint) return false;
  if (ignoredThisRun_.count(*fingerprint) != 0) return true;
  const std::vector<std::string> ignored = readFingerprintList(prefs_, IGNORED_RIGS_PREF);
  return std::find(ignored.begin(), ignored.end(), *fingerprint) != ignored.end();
}

// Leaves the ignored rigs, stored and in memory, as they are.
void RigRegistry::clearClaimedRigs() {
  prefs_.remove(CLAIMED_RIGS_PREF);
}

Task<BackendResult<std::vector<DeviceEntry>>> RigRegistry::listDevices() {
  using Answer = BackendResult<std::vector<DeviceEntry>>;
  BackendResult<std::optional<AuthUser>> user = co_await backend_.currentUser();
  if (!user.ok()) co_return fail(user.error());
  // Without a signed-in user the list is empty, not an error, and no table is queried.
  if (!user->has_value()) co_return Answer(std::vector<DeviceEntry>{});
  const std::string userId = (*user)->id;
  TableQuery withStats =
      select("devices", std::string(DEVICE_COLUMNS) + ", device_stats(total_cycles, total_seconds)")
          .eq("user_id", userId)
          .order("created_at");
  BackendResult<Json> rows = co_await backend_.query(std::move(withStats));
  // Any failure of the first query leads to the plain one, and only the error of the second is
  // reported. The query is built anew because the first was moved away.
  if (!rows.ok()) {
    // The counters are a nicety: without them the rigs still list, at 0 cycles.
    TableQuery plain = select("devices", DEVICE_COLUMNS).eq("user_id", userId).order("created_at");
    rows = co_await backend_.query(std::move(plain));
    if (!rows.ok()) co_return fail(rows.error());
  }
  // Reported as an error, since an empty list would tell the user that no rigs are registered.
  if (!rows->is_array())
    co_return fail(textError("The backend's list of your rigs is unreadable."));
  co_return Answer(entriesOf(*rows));
}

Task<BackendResult<void>> RigRegistry::renameSlot(std::string deviceId, std::string name) {
  // Trimmed before cutting, so leading white space does not use up the 40 code points.
  const std::string clean = firstCodePoints(trimmed(name), NICKNAME_MAX);
  Json row = Json::object();
  // A name of white space alone is stored as null.
  row["nickname"] = clean.empty() ? Json(nullptr) : Json(clean);
  TableQuery change = update("devices", std::move(row)).eq("id", std::move(deviceId));
  BackendResult<Json> done = co_await backend_.query(std::move(change));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

// Only the device id is known here, so the whole claimed list goes; rigs still registered are
// found again by their fingerprints.
Task<BackendResult<void>> RigRegistry::removeSlot(std::string deviceId) {
  TableQuery removal = remove("devices").eq("id", std::move(deviceId));
  BackendResult<Json> done = co_await backend_.query(std::move(removal));
  if (!done.ok()) co_return fail(done.error());
  // Runs only after the backend removed the rig. If its fingerprint stayed in the list,
  // ownedDevice would register the rig again the next time it connects.
  clearClaimedRigs();
  co_return BackendResult<void>{};
}

// Sends the counters as given, zeros included; RigSync::repairStats tests them with hasUsableStats
// before it calls this.
Task<BackendResult<void>> RigRegistry::repairDeviceStats(std::string deviceId,
                                                         rig::RigStats stats) {
  Json params = Json::object();
  params["p_device_id"] = std::move(deviceId);
  params["p_total_cycles"] = stats.totalHeatingCycles;
  params["p_most_in_day"] = stats.mostCyclesInADay;
  params["p_charge_cycles"] = stats.totalChargeCycles;
  params["p_total_seconds"] = stats.totalTimeSeconds;
  params["p_fav_temp"] = stats.favoriteTempF;
  params["p_fav_profile"] = stats.favoriteHeatingProfile;
  params["p_fav_hold"] = stats.favoriteHoldTime;
  BackendResult<Json> done = co_await backend_.rpc("repair_device_stats", std::move(params));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

}  // namespace trovik::community
