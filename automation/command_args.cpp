/*
 * Turns loosely typed JSON arguments into checked values or refusals the sender can read. Lookup
 * and checking are split: member yields a pointer, null when the member is absent, and the number
 * check treats null like a wrong type, so callers can chain the two without a test between.
 */
#include "automation/command_args.h"

#include <cmath>

namespace trovik::automation {

Checked<int> requireWholeNumber(const Json* value, int min, int max, std::string_view name) {
  const auto refusal = [&] {
    return refuse(std::string(name) + " must be a whole number from " + std::to_string(min) +
                  " to " + std::to_string(max));
  };
  if (value == nullptr || !value->is_number()) return refusal();
  const double v = value->get<double>();
  // NaN fails the floor comparison and infinities fail the range, so the cast below only sees
  // values that fit an int.
  if (std::floor(v) != v || v < min || v > max) return refusal();
  return static_cast<int>(v);
}

Checked<std::optional<int>> optionalProfile(const Json& args) {
  const Json* profile = member(args, "profile");
  if (profile == nullptr || profile->is_null()) return std::optional<int>();
  Checked<int> p = requireWholeNumber(profile, 1, 5, "profile");
  if (!p) return refuse(p.error().message);
  return std::optional<int>(*p);
}

std::string normalizeName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

const Json* member(const Json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::string shownText(const Json* value) {
  if (value == nullptr) return "undefined";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_float()) {
    const double v = value->get<double>();
    // The bound keeps the cast within long long; larger values and NaN fall through to dump().
    if (std::floor(v) == v && std::abs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  }
  if (value->is_object()) return "[object Object]";
  if (value->is_array()) {
    std::string out;
    for (std::size_t i = 0; i < value->size(); ++i) {
      if (i) out += ",";
      // A null element leaves its place empty: [1,null,2] gives "1,,2".
      if (!(*value)[i].is_null()) out += shownText(&(*value)[i]);
    }
    return out;
  }
  return value->dump();
}

}  // namespace trovik::automation
