/*
 * Keeps a local copy of each device's profile names in the preference store, next to the backend
 * that holds them. loadProfileNames replaces a whole copy, while saveProfileName changes one slot
 * of a copy that already exists. Both write through writeCachedProfileNames, which also lists the
 * key in an index, and clearProfileNameCache finds the entries through that index alone. Reading
 * does not test the age; a caller asks profileNamesCacheExpired for that.
 */
#include "community/profile_names.h"

#include <algorithm>
#include <utility>

#include "community/accounts.h"

namespace trovik::community {

namespace {

// The keys the index names that belong to the cache; anything else in it is ignored.
std::vector<std::string> cacheKeysWritten(const PreferenceStore& prefs) {
  std::vector<std::string> keys;
  const std::optional<std::string> stored = prefs.get(PROFILE_NAMES_CACHE_INDEX);
  if (!stored) return keys;
  // Parsing without exceptions turns damaged text into a discarded value, which is not an array
  // and so counts as an empty index.
  const Json list = Json::parse(*stored, nullptr, false);
  if (!list.is_array()) return keys;
  // The prefix test keeps clearProfileNameCache from removing unrelated preferences that a damaged
  // index might name.
  for (const Json& key : list)
    if (key.is_string() && key.get<std::string>().starts_with(PROFILE_NAMES_CACHE_PREFIX) &&
        key.get<std::string>() != PROFILE_NAMES_CACHE_INDEX)
      keys.push_back(key.get<std::string>());
  return keys;
}

}  // namespace

std::optional<CachedProfileNames> readCachedProfileNames(const PreferenceStore& prefs,
                                                         const std::string& cacheKey) {
  std::optional<std::string> stored = prefs.get(cacheKey);
  if (!stored) return std::nullopt;
  const Json value = Json::parse(*stored, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  // An entry without a device id is useless, as saveProfileName compares the id before it changes
  // a slot.
  auto id = value.find("deviceId");
  if (id == value.end() || !id->is_string()) return std::nullopt;
  CachedProfileNames cached;
  cached.deviceId = id->get<std::string>();
  cached.names = normalizeProfileNames(value.value("names", Json()));
  cached.cacheKey = cacheKey;
  if (auto at = value.find("savedAt"); at != value.end() && at->is_number_integer())
    cached.savedAtMs = at->get<std::int64_t>();
  return cached;
}

void writeCachedProfileNames(PreferenceStore& prefs, const CachedProfileNames& cached) {
  Json value = Json::object();
  value["deviceId"] = cached.deviceId;
  value["names"] = toJson(cached.names);
  value["savedAt"] = cached.savedAtMs;
  std::vector<std::string> keys = cacheKeysWritten(prefs);
  // The index is written before the entry: if the work stops in between, the index names a missing
  // entry, whereas the other order could leave one that clearing never finds.
  if (std::find(keys.begin(), keys.end(), cached.cacheKey) == keys.end()) {
    keys.push_back(cached.cacheKey);
    prefs.set(PROFILE_NAMES_CACHE_INDEX, Json(keys).dump());
  }
  prefs.set(cached.cacheKey, value.dump());
}

void clearProfileNameCache(PreferenceStore& prefs) {
  for (const std::string& key : cacheKeysWritten(prefs)) prefs.remove(key);
  prefs.remove(PROFILE_NAMES_CACHE_INDEX);
}

bool profileNamesCacheExpired(const CachedProfileNames& cached, std::int64_t nowMs) {
  // An age of exactly the maximum counts as expired, and so does a time in the future, as after
  // the clock was set back.
  return cached.savedAtMs <= 0 || nowMs - cached.savedAtMs >= PROFILE_NAMES_CACHE_MAX_AGE_MS ||
         nowMs < cached.savedAtMs;
}

Task<BackendResult<CachedProfileNames>> loadProfileNames(Backend& backend, PreferenceStore& prefs,
                                                         std::string deviceId, std::string cacheKey,
                                                         std::int64_t nowMs) {
  TableQuery q = select("device_profile_names", "slot, name").eq("device_id", deviceId);
  BackendResult<Json> rows = co_await backend.query(std::move(q));
  // The failures return before the write, so the previous copy stays in the store.
  if (!rows.ok()) co_return fail(rows.error());
  if (!rows->is_array()) co_return fail(textError("The profile names answer is not a list."));
  // Starting from five empty slots makes a name that is gone from the answer disappear from the
  // copy too. deviceId may be moved only now that the query has been built.
  CachedProfileNames cached{std::move(deviceId), ProfileNames(5), std::move(cacheKey), nowMs};
  for (const Json& row : *rows) {
    if (!row.is_object()) continue;
    const Json slot = row.value("slot", Json());
    const Json name = row.value("name", Json());
    if (!slot.is_number_integer() || !name.is_string() || name.get<std::string>().empty()) continue;
    const auto s = slot.get<std::int64_t>();
    if (s < 1 || s > 5) continue;
    // Slot 1 goes to index 0. If a slot comes twice, the later row wins.
    cached.names[static_cast<std::size_t>(s - 1)] = name.get<std::string>();
  }
  writeCachedProfileNames(prefs, cached);
  co_return cached;
}

Task<BackendResult<std::optional<std::string>>> saveProfileName(Backend& backend,
                                                                PreferenceStore& prefs,
                                                                std::string deviceId,
                                                                std::string cacheKey, int slot,
                                                                std::string name) {
  using Answer = BackendResult<std::optional<std::string>>;
  Json params = Json::object();
  params["p_device"] = deviceId;
  params["p_slot"] = slot;
  params["p_name"] = sanitizeProfileName(name);
  BackendResult<Json> answer = co_await backend.rpc("set_profile_name", std::move(params));
  if (!answer.ok()) co_return fail(answer.error());
  // The copy takes the name from the answer, not the one sent; an empty or non-string answer means
  // the slot has no name.
  std::optional<std::string> stored;
  if (answer->is_string() && !answer->get<std::string>().empty())
    stored = answer->get<std::string>();
  // Read after the wait, so changes made to the copy in the meantime are not overwritten with
  // older names.
  std::optional<CachedProfileNames> cached = readCachedProfileNames(prefs, cacheKey);
  // The copy under this key may belong to another device id, and the slot test keeps the index
  // below in range. savedAtMs stays as it was, because the other four slots were not refreshed.
  if (cached && cached->deviceId == deviceId && slot >= 1 && slot <= 5) {
    cached->names[static_cast<std::size_t>(slot - 1)] = stored;
    writeCachedProfileNames(prefs, *cached);
  }
  co_return Answer(std::move(stored));
}

Json toJson(const ProfileNames& names) {
  Json out = Json::array();
  // Null holds the place of an unnamed slot, so normalizeProfileNames reads each name back into
  // the same position.
  for (const auto& name : names) out.push_back(name ? Json(*name) : Json(nullptr));
  return out;
}

}  // namespace trovik::community
