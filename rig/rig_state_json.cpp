/*
 * Converts the rig record, its patches and heating curves to JSON and back. Overloaded toJson and
 * fromJson helpers handle one type each and nest for optionals, lists and maps, while
 * forEachRigStateField supplies the member names, so both directions share one set of names.
 * Reading is strict: unknown members, wrong types and integers out of range are refused, and the
 * error names the path to the offending value. A member that is absent leaves a patch field out,
 * whereas null sets an optional field to none.
 */
#include "rig/rig_state_json.h"

#include <charconv>
#include <limits>
#include <set>

namespace trovik::rig {
namespace {

// A decoding error and the member path it was found at, outermost first.
struct FieldError {
  std::string path;
  std::string message;
  // Gives, for example, "profileTemps.3: expected an integer", or the bare message when the error
  // concerns the outermost value.
  std::string text() const { return path.empty() ? message : path + ": " + message; }
};
using Status = Result<void, FieldError>;

Failure<FieldError> bad(std::string message) {
  return fail(FieldError{{}, std::move(message)});
}

Json toJson(bool value) {
  return value;
}
Json toJson(int value) {
  return value;
}
Json toJson(std::int64_t value) {
  return value;
}
Json toJson(const std::string& value) {
  return value;
}
Json toJson(DeviceType type) {
  return std::string(deviceTypeId(type));
}
Json toJson(TempUnit unit) {
  return std::string(tempUnitText(unit));
}
Json toJson(const CurvePoint& point) {
  // The nested braces become an object and not an array, because each inner pair starts with a
  // string.
  return {{"tempF", point.tempF}, {"timeSecs", point.timeSecs}};
}
Json toJson(const RigStats& stats) {
  return {{"favoriteTempF", stats.favoriteTempF},
          {"totalHeatingCycles", stats.totalHeatingCycles},
          {"mostCyclesInADay", stats.mostCyclesInADay},
          {"totalChargeCycles", stats.totalChargeCycles},
          {"favoriteHeatingProfile", stats.favoriteHeatingProfile},
          {"favoriteHoldTime", stats.favoriteHoldTime},
          {"totalTimeSeconds", stats.totalTimeSeconds}};
}

template <typename T>
Json toJson(const std::optional<T>& value) {
  // None is written as null and not skipped, so the reader can tell "set to none" from "not
  // mentioned".
  return value ? toJson(*value) : Json(nullptr);
}

template <typename T>
Json toJson(const std::vector<T>& items) {
  // Starts as an explicit array because a default Json is null; an empty list must come out as []
  // to be readable again.
  Json array = Json::array();
  for (const T& item : items) array.push_back(toJson(item));
  return array;
}

// The inner toJson call finds the overloads declared above this point. The list version therefore
// has to stay before this one, or a map of curves would not compile.
template <typename V>
Json toJson(const std::map<int, V>& map) {
  Json object = Json::object();
  for (const auto& [key, value] : map) object[std::to_string(key)] = toJson(value);
  return object;
}

// Adds the member an error came from to its path ("profileTemps.3").
Status within(std::string_view member, Status status) {
  // Success passes through unchanged, so any call can be wrapped. On failure the innermost caller
  // adds its member first and each outer one puts its own in front.
  if (status) return status;
  FieldError error = status.error();
  error.path = error.path.empty() ? std::string(member) : std::string(member) + "." + error.path;
  return fail(std::move(error));
}

// Stores an integer only if it fits T, and leaves out untouched otherwise. Numbers with a fraction
// part in their text, such as 5.0, count as floating point in the library and are refused.
template <typename T>
Status readInteger(const Json& json, T& out) {
  if (!json.is_number_integer()) return bad("expected an integer");
  // Unsigned values get their own comparison, since one above the int64 maximum would turn
  // negative if read as signed. For an int, 3000000000 exceeds 2147483647 and is refused here.
  if (json.is_number_unsigned()) {
    const auto value = json.get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return bad("integer out of range");
    out = static_cast<T>(value);
    return {};
  }
  const auto value = json.get<std::int64_t>();
  if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
    return bad("integer out of range");
  out = static_cast<T>(value);
  return {};
}

Status fromJson(const Json& json, int& out) {
  return readInteger(json, out);
}
Status fromJson(const Json& json, std::int64_t& out) {
  return readInteger(json, out);
}

Status fromJson(const Json& json, bool& out) {
  // Numbers do not stand in for booleans: 0 and 1 are refused.
  if (!json.is_boolean()) return bad("expected true or false");
  out = json.get<bool>();
  return {};
}

Status fromJson(const Json& json, std::string& out) {
  if (!json.is_string()) return bad("expected a text");
  out = json.get<std::string>();
  return {};
}

Status fromJson(const Json& json, DeviceType& out) {
  // Anything that is not a string becomes none here, so a wrong type and an unknown name share one
  // error.
  const auto type = json.is_string() ? parseDeviceType(json.get<std::string>()) : std::nullopt;
  if (!type) return bad("expected \"switch2\" or \"switchgo\"");
  out = *type;
  return {};
}

Status fromJson(const Json& json, TempUnit& out) {
  const auto unit = json.is_string() ? parseTempUnit(json.get<std::string>()) : std::nullopt;
  if (!unit) return bad("expected \"F\" or \"C\"");
  out = *unit;
  return {};
}

// Reads the named integer members of an object, all required and no others allowed.
template <typename Record>
Status readMembers(
    const Json& json, Record& out,
    std::initializer_list<std::pair<std::string_view, int Record::*>> ints,
    std::initializer_list<std::pair<std::string_view, std::int64_t Record::*>> longs = {}) {
  if (!json.is_object()) return bad("expected an object");
  std::set<std::string, std::less<>> known;
  for (const auto& [name, field] : ints) {
    // The names found here double as the allowed list for the check at the end, so a member is
    // listed once.
    known.emplace(name);
    const auto it = json.find(name);
    if (it == json.end()) return bad("missing member " + std::string(name));
    // Writes straight into out, so a failure can leave it partly filled. The callers in use pass a
    // local value that is dropped on error.
    if (auto status = within(name, fromJson(*it, out.*field)); !status) return status;
  }
  for (const auto& [name, field] : longs) {
    known.emplace(name);
    const auto it = json.find(name);
    if (it == json.end()) return bad("missing member " + std::string(name));
    if (auto status = within(name, fromJson(*it, out.*field)); !status) return status;
  }
  for (const auto& [name, value] : json.items())
    if (!known.contains(name)) return bad("unknown member " + name);
  return {};
}

Status fromJson(const Json& json, CurvePoint& out) {
  return readMembers<CurvePoint>(
      json, out, {{"tempF", &CurvePoint::tempF}, {"timeSecs", &CurvePoint::timeSecs}});
}

Status fromJson(const Json& json, RigStats& out) {
  return readMembers<RigStats>(json, out,
                               {{"favoriteTempF", &RigStats::favoriteTempF},
                                {"totalHeatingCycles", &RigStats::totalHeatingCycles},
                                {"mostCyclesInADay", &RigStats::mostCyclesInADay},
                                {"totalChargeCycles", &RigStats::totalChargeCycles},
                                {"favoriteHeatingProfile", &RigStats::favoriteHeatingProfile},
                                {"favoriteHoldTime", &RigStats::favoriteHoldTime}},
                               {{"totalTimeSeconds", &RigStats::totalTimeSeconds}});
}

template <typename T>
Status fromJson(const Json& json, std::optional<T>& out) {
  // Null counts as a successful read of none. Other values are read into a local first, so a
  // failed read keeps the old content of out.
  if (json.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto status = fromJson(json, value); !status) return status;
  out = std::move(value);
  return {};
}

template <typename T>
Status fromJson(const Json& json, std::vector<T>& out) {
  if (!json.is_array()) return bad("expected an array");
  // Collected aside and moved over at the end, so one bad item leaves out unchanged. Positions in
  // the error path start at 0, as in "customCurve.1.tempF".
  std::vector<T> items;
  for (std::size_t i = 0; i < json.size(); ++i) {
    T item{};
    if (auto status = within(std::to_string(i), fromJson(json[i], item)); !status) return status;
    items.push_back(std::move(item));
  }
  out = std::move(items);
  return {};
}

// Keys are the decimal text of an int, written as std::to_string writes it.
std::optional<int> parseKey(const std::string& key) {
  int value = 0;
  const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value);
  if (error != std::errc() || end != key.data() + key.size()) return std::nullopt;
  // Refuses other spellings of a number: "007" parses to 7, whose text is "7", so it is rejected,
  // as is "-0". Two different keys can therefore never land on the same entry and overwrite each
  // other.
  if (std::to_string(value) != key) return std::nullopt;
  return value;
}

template <typename V>
Status fromJson(const Json& json, std::map<int, V>& out) {
  if (!json.is_object()) return bad("expected an object");
  std::map<int, V> map;
  for (const auto& [key, value] : json.items()) {
    const auto number = parseKey(key);
    if (!number) return bad("key \"" + key + "\" is not a whole number");
    // Indexing creates the entry that is then filled. If the value is bad, the local map goes away
    // with it.
    if (auto status = within(key, fromJson(value, map[*number])); !status) return status;
  }
  out = std::move(map);
  return {};
}

// Runs before any value is read, so an unknown member is reported ahead of a bad value. The
// allowed names come from the field list and need no upkeep here.
Status checkObject(const Json& json) {
  if (!json.is_object()) return bad("expected a JSON object");
  std::set<std::string, std::less<>> known;
  forEachRigStateField(
      [&](std::string_view name, auto, auto) { known.emplace(std::string(name)); });
  for (const auto& [name, value] : json.items())
    if (!known.contains(name)) return bad("unknown member " + name);
  return {};
}

}  // namespace

// Every field is written, with none as null, which is what stateFromJson needs to accept the
// result.
Json stateToJson(const RigState& state) {
  Json json = Json::object();
  forEachRigStateField([&](std::string_view name, auto field, auto) {
    json[std::string(name)] = toJson(state.*field);
  });
  return json;
}

Json patchToJson(const RigStatePatch& patch) {
  Json json = Json::object();
  forEachRigStateField([&](std::string_view name, auto, auto patchField) {
    // Only the outer optional decides whether the member appears; a field being set to none is
    // present and becomes null.
    if (const auto& value = patch.*patchField) json[std::string(name)] = toJson(*value);
  });
  return json;
}

// An empty object succeeds and gives an empty patch, while {"linkName": null} gives a patch that
// clears the name.
Result<RigStatePatch> patchFromJson(const Json& json) {
  if (auto status = checkObject(json); !status) return fail(status.error().text());
  RigStatePatch patch;
  Status status;
  forEachRigStateField([&]<typename T>(std::string_view name, T RigState::*,
                                       std::optional<T> RigStatePatch::*patchField) {
    const auto it = json.find(name);
    // The visit cannot be stopped early, so after the first error the remaining fields are skipped
    // and that error is kept.
    if (!status || it == json.end()) return;
    T value{};
    status = within(name, fromJson(*it, value));
    // For an optional field the value read from null is itself none, and assigning it still marks
    // the field as present.
    if (status) patch.*patchField = std::move(value);
  });
  if (!status) return fail(status.error().text());
  return patch;
}

// Reads the input as a patch and then demands that it be complete, so both share the same checks.
Result<RigState> stateFromJson(const Json& json) {
  auto patch = patchFromJson(json);
  if (!patch) return fail(patch.error());
  std::string missing;
  forEachRigStateField([&](std::string_view name, auto, auto patchField) {
    // Keeps the first gap in declared order: an object holding just "connected" is reported as
    // missing deviceType. A null counts as present.
    if (missing.empty() && !(patch.value().*patchField)) missing = name;
  });
  if (!missing.empty()) return fail("missing member " + missing);
  RigState state;
  applyPatch(state, *patch);
  return state;
}

Json curveToJson(const Curve& curve) {
  return toJson(curve);
}

// The error path starts at the point's position, as in "1.tempF", because no member name encloses
// the list. Only structure and integer range are checked, not the order of the points.
Result<Curve> curveFromJson(const Json& json) {
  Curve curve;
  if (auto status = fromJson(json, curve); !status) return fail(status.error().text());
  return curve;
}

}  // namespace trovik::rig
