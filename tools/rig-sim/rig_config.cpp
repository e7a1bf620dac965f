/*
 * Turns one comma-separated key=value text into a RigConfig. The text is cut into pairs, each pair
 * is checked and written over the defaults, and the first bad one ends the parse with an error, so
 * no half-filled config gets out. Defaults that depend on the model are filled in last, which
 * makes the order of the keys irrelevant to them.
 */
#include "tools/rig-sim/rig_config.h"

#include <cctype>
#include <charconv>

namespace trovik::rigsim {
namespace {

// The parts are views into text, so it must outlive them. Empty parts are kept: "" gives one empty
// part and "a,,b" gives three, which lets callers reject stray separators.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

Result<int> parseInt(std::string_view key, std::string_view value, int min, int max) {
  int v = 0;
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
  // from_chars stops at the first character that is no digit, so the pointer check is what rejects
  // "80%". An empty value or one too big for an int sets ec.
  if (ec != std::errc() || ptr != value.data() + value.size() || v < min || v > max)
    return fail(std::string(key) + " must be a whole number from " + std::to_string(min) + " to " +
                std::to_string(max));
  return v;
}

Result<bool> parseOnOff(std::string_view key, std::string_view value) {
  if (value == "on" || value == "yes" || value == "1") return true;
  if (value == "off" || value == "no" || value == "0") return false;
  return fail(std::string(key) + " must be on or off");
}

// "400@0/600@5": 1–6 points of whole °F (0–999) at whole seconds (0–255, one byte on the
// wire), kept as given.
Result<rig::Curve> parseCurve(std::string_view value) {
  rig::Curve curve;
  // An empty value still yields one empty point, which fails the two-part check, so a returned
  // curve has at least one point. "400@0/600@5" becomes {400, 0} and {600, 5}.
  for (std::string_view point : split(value, '/')) {
    const auto parts = split(point, '@');
    if (parts.size() != 2) return fail("curve points look like 400@0, got " + std::string(point));
    auto temp = parseInt("curve temperature", parts[0], 0, 999);
    if (!temp) return fail(temp.error());
    auto secs = parseInt("curve time", parts[1], 0, 255);
    if (!secs) return fail(secs.error());
    curve.push_back({*temp, *secs});
  }
  if (curve.size() > rig::MAX_CURVE_POINTS) return fail("a curve has at most 6 points");
  return curve;
}

// Writes one pair into c. A repeated key overwrites the earlier value, so the last one wins.
Result<void> apply(RigConfig& c, std::string_view key, std::string_view value) {
  if (key == "model") {
    auto m = rig::parseDeviceType(value);
    if (!m) return fail("model must be switch2 or switchgo");
    c.model = *m;
  } else if (key == "address") {
    auto a = normaliseAddress(value);
    if (!a) return fail(a.error());
    c.address = *a;
  } else if (key == "name") {
    c.name = value;
  } else if (key == "serial") {
    c.serial = value;
  } else if (key == "firmware") {
    c.firmware = value;
  } else if (key == "battery") {
    auto v = parseInt(key, value, 0, 100);
    if (!v) return fail(v.error());
    c.battery = *v;
  } else if (key == "charging") {
    auto v = parseOnOff(key, value);
    if (!v) return fail(v.error());
    c.charging = *v;
  } else if (key == "on") {
    auto v = parseOnOff(key, value);
    if (!v) return fail(v.error());
    c.on = *v;
  } else if (key == "write") {
    if (value == "both")
      c.writeFlags = WriteFlags::Both;
    else if (value == "request")
      c.writeFlags = WriteFlags::WithResponseOnly;
    else if (value == "command")
      c.writeFlags = WriteFlags::WithoutResponseOnly;
    else
      return fail("write must be both, request or command");
  } else if (key == "rssi") {
    auto v = parseInt(key, value, -127, 20);
    if (!v) return fail(v.error());
    c.rssi = *v;
  } else if (key == "appear") {
    auto v = parseInt(key, value, 0, 600000);
    if (!v) return fail(v.error());
    c.appearMs = *v;
  } else if (key == "curve") {
    auto v = parseCurve(value);
    if (!v) return fail(v.error());
    c.customCurve = *v;
  } else {
    return fail("unknown rig key " + std::string(key));
  }
  return {};
}

}  // namespace

Result<std::string> normaliseAddress(std::string_view text) {
  const auto parts = split(text, ':');
  bool ok = parts.size() == 6;
  // The size test must stay ahead of the character tests: it short-circuits them for parts too
  // short to index.
  for (auto p : parts) ok = ok && p.size() == 2 && std::isxdigit(p[0]) && std::isxdigit(p[1]);
  if (!ok) return fail("address must look like AA:BB:CC:DD:EE:FF, got " + std::string(text));
  std::string out(text);
  // toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

Result<RigConfig> parseRigConfig(std::string_view text) {
  RigConfig c;
  bool named = false, serialGiven = false, firmwareGiven = false;
  // Empty text means all defaults. Without this test, split would give one empty pair, and that
  // fails for want of a "=".
  if (!text.empty()) {
    for (std::string_view pair : split(text, ',')) {
      // Only the first "=" separates, so "name=a=b" gives the name "a=b".
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) return fail("expected key=value, got " + std::string(pair));
      const std::string_view key = pair.substr(0, eq);
      if (auto r = apply(c, key, pair.substr(eq + 1)); !r) return fail(r.error());
      // Remembers that the key was given, since a value equal to the Switch 2 default could not be
      // told from an untouched one.
      named = named || key == "name";
      serialGiven = serialGiven || key == "serial";
      firmwareGiven = firmwareGiven || key == "firmware";
    }
  }
  // Runs after the loop because "model" may come after "name", "serial" or "firmware".
  if (c.model == rig::DeviceType::SwitchGo) {
    if (!named) c.name = "Switch Go";
    if (!serialGiven) c.serial = "SWGA0001";
    if (!firmwareGiven) c.firmware = "SWG-261215-1.4";
  }
  return c;
}

}  // namespace trovik::rigsim
