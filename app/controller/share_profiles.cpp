/*
 * Turns profiles into the text lines of the share dialog and converts them to and from share
 * codes. Export rows and preview rows both end in profileDetail(), so a profile reads alike on
 * either side; only the source differs, the rig's per-slot maps or a decoded code. Nothing is kept
 * between calls.
 */
#include "app/controller/share_profiles.h"

#include "app/display_unit.h"
#include "rig/conversions.h"

namespace trovik::app {

namespace {

int stored(const std::map<int, int>& map, int slot, int fallback) {
  const auto it = map.find(slot);
  return it != map.end() ? it->second : fallback;
}

std::string curveText(const rig::Curve& curve, bool celsius) {
  std::string out;
  for (const auto& p : curve) {
    // Skipped points leave no stray comma, because the separator below depends on the text so far
    // and not on the position in the curve.
    if (p.tempF < rig::MIN_TEMP_F || p.timeSecs < 0) continue;
    if (!out.empty()) out += ", ";
    out += shownTemperature(p.tempF, celsius) + "/" + std::to_string(p.timeSecs) + "s";
  }
  return out;
}

// The result points into the caller's text and must not outlive it. Text of nothing but spaces
// gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string profileDetail(int tempF, int modeCode, int holdSeconds, const rig::Curve& curve,
                          bool celsius) {
  std::string mode(rig::heatModeName(modeCode).value_or("Steady"));
  // Brackets need both the Custom code and a curve. An unlisted code with 500, 30 and Fahrenheit
  // gives "500°F · Steady · 30s".
  if (modeCode == rig::HEAT_MODE_CUSTOM && !curve.empty()) {
    mode += " [" + curveText(curve, celsius) + "]";
  }
  return shownTemperature(tempF, celsius) + " · " + mode + " · " + std::to_string(holdSeconds) +
         "s";
}

std::vector<ShareRow> shareExportRows(const rig::RigState& state, bool celsius) {
  std::vector<ShareRow> rows;
  for (int slot = 1; slot <= rig::SHARE_SLOTS; ++slot) {
    const int mode = stored(state.profileModes, slot, rig::HEAT_MODE_STEADY);
    const auto curve = state.profileCustomCurves.find(slot);
    rows.push_back(
        {slot,
         profileDetail(
             stored(state.profileTemps, slot, 500), mode, stored(state.profileHoldTimes, slot, 30),
             curve != state.profileCustomCurves.end() ? curve->second : rig::Curve{}, celsius)});
  }
  return rows;
}

std::string shareExportCode(const rig::RigState& state, const std::set<int>& ticked) {
  rig::ShareEntries entries;
  for (int slot = 1; slot <= rig::SHARE_SLOTS; ++slot) {
    // Slots count from 1 and entries from 0, so ticked slot 3 fills entries[2]. Ticked numbers
    // outside the loop's range have no effect.
    if (ticked.count(slot) != 0) {
      entries[static_cast<std::size_t>(slot - 1)] = rig::shareEntryForProfile(state, slot);
    }
  }
  return rig::encodeProfileShareCode(entries);
}

Result<std::vector<rig::SharedProfile>> previewShareCode(std::string_view text) {
  auto decoded = rig::decodeProfileShareCode(trimmed(text));
  // Text that does not decode and a code that decodes to no profiles get different messages.
  if (!decoded) return fail(std::string(SHARE_INVALID_CODE));
  if (decoded->empty()) return fail(std::string(SHARE_NO_PROFILES));
  return std::move(*decoded);
}

std::vector<ShareRow> previewRows(const std::vector<rig::SharedProfile>& profiles, bool celsius) {
  std::vector<ShareRow> rows;
  rows.reserve(profiles.size());
  for (const auto& p : profiles) {
    // A code carries a mode index, while profileDetail() expects a mode code, hence the
    // conversion. A missing curve becomes an empty one, which shows no brackets.
    rows.push_back(
        {p.slot, profileDetail(p.temperature, rig::importedHeatModeCode(p.modeIdx), p.holdTime,
                               p.customCurve.value_or(rig::Curve{}), celsius)});
  }
  return rows;
}

}  // namespace trovik::app
