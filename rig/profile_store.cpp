/*
 * Reads and writes the per-profile modes, curves, temperatures and hold times, each kept as JSON
 * text under its own key, with profile numbers as object keys. Loading passes a text through
 * parseObject(), then its entries through a reader, and hands errors up as Result values. A map is
 * taken over only when all of its entries were good. Saving writes a whole map at a time.
 */
#include "rig/profile_store.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/host_commands.h"
#include "core/result.h"
#include "rig/curves.h"

namespace trovik::rig {
namespace {

// The whole key must be used up: "3" gives 3, while "3a", "" and a number too big for int fail.
Result<int> profileNumber(const std::string& key) {
  int n = 0;
  const char* end = key.data() + key.size();
  auto [ptr, ec] = std::from_chars(key.data(), end, n);
  if (ec != std::errc() || ptr != end) return fail("profile key \"" + key + "\" is not a number");
  return n;
}

Result<int> wholeNumber(const Json& v, const std::string& what) {
  if (!v.is_number()) return fail(what + " is not a number");
  // Fractions are rounded, halves away from zero: 204.5 becomes 205.
  return static_cast<int>(std::lround(v.get<double>()));
}

Result<Json> parseObject(const std::string& text, const char* key) {
  // With exceptions off, bad text comes back as a discarded value rather than a throw.
  Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return fail(std::string(key) + " is not valid JSON");
  if (!j.is_object()) return fail(std::string(key) + " is not a JSON object");
  return j;
}

// A stored object keyed by profile number; `readOne(value, what)` reads each entry.
template <class Value, class ReadOne>
Result<std::map<int, Value>> readPerProfile(const PreferenceStore& store, const char* key,
                                            ReadOne readOne) {
  std::map<int, Value> out;
  auto text = store.get(key);
  // Nothing stored yet is no error; it gives an empty map.
  if (!text) return out;
  auto j = parseObject(*text, key);
  if (!j) return fail(j.error());
  for (const auto& [k, v] : j->items()) {
    auto n = profileNumber(k);
    if (!n) return fail(n.error());
    Result<Value> value = readOne(v, std::string(key) + "[" + k + "]");
    if (!value) return fail(value.error());
    out[*n] = std::move(*value);
  }
  return out;
}

Result<ProfileValues> readValues(const PreferenceStore& store, const char* key) {
  return readPerProfile<int>(store, key, wholeNumber);
}

Result<Curve> readCurve(const Json& list, const std::string& what) {
  if (!list.is_array()) return fail(what + " is not a list");
  Curve out;
  for (const Json& p : list) {
    // Checked first because reading a missing key of a const Json is undefined. One bad point
    // fails the whole curve.
    if (!p.is_object() || !p.contains("tempF") || !p.contains("timeSecs"))
      return fail(what + " holds a point without tempF and timeSecs");
    auto temp = wholeNumber(p["tempF"], what + " tempF");
    auto secs = wholeNumber(p["timeSecs"], what + " timeSecs");
    if (!temp) return fail(temp.error());
    if (!secs) return fail(secs.error());
    out.push_back({*temp, *secs});
  }
  return withoutPointsBelowMinimum(out);
}

Result<ProfileCurves> readCurves(const PreferenceStore& store) {
  return readPerProfile<Curve>(store, PROFILE_CUSTOM_CURVES_KEY, readCurve);
}

}  // namespace

ProfileData loadProfileData(const PreferenceStore& store, Logger& log) {
  ProfileData data;
  // Returns a copy of what was filled in so far: with broken curves, the modes are kept while
  // curves, temperatures and hold times stay empty.
  auto failed = [&](const std::string& error) {
    log.log("Failed to load profile data: " + error);
    return data;
  };
  auto modes = readValues(store, PROFILE_MODES_KEY);
  if (!modes) return failed(modes.error());
  data.modes = std::move(*modes);
  auto curves = readCurves(store);
  if (!curves) return failed(curves.error());
  data.curves = std::move(*curves);
  auto temps = readValues(store, PROFILE_TEMPS_KEY);
  if (!temps) return failed(temps.error());
  data.temps = std::move(*temps);
  auto holds = readValues(store, PROFILE_HOLD_TIMES_KEY);
  if (!holds) return failed(holds.error());
  data.holdTimes = std::move(*holds);
  return data;
}

void saveProfileValues(PreferenceStore& store, const char* key, const ProfileValues& values) {
  // Starting from an object makes an empty map save as {} and not null, which parseObject() would
  // refuse on loading.
  Json j = Json::object();
  for (const auto& [profile, value] : values) j[std::to_string(profile)] = value;
  store.set(key, j.dump());
}

void saveProfileCurves(PreferenceStore& store, const ProfileCurves& curves) {
  Json j = Json::object();
  for (const auto& [profile, curve] : curves) {
    // For the same reason an empty curve is stored as [], which readCurve() accepts.
    Json list = Json::array();
    for (const CurvePoint& p : curve)
      list.push_back({{"tempF", p.tempF}, {"timeSecs", p.timeSecs}});
    j[std::to_string(profile)] = std::move(list);
  }
  store.set(PROFILE_CUSTOM_CURVES_KEY, j.dump());
}

}  // namespace trovik::rig
