#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "rig/rig_state.h"
#include "rig/rig_types.h"

namespace trovik::rig {

// A share code is base64url text of a 12-byte header (five 19-bit slot words as one bit
// stream, most significant bit first) followed by the curves of the Custom slots.
constexpr std::size_t SHARE_HEADER_BYTES = 12;
constexpr int SHARE_SLOTS = 5;
constexpr int CUSTOM_MODE_INDEX = 5;  // position of Custom in HEAT_MODE_CODES
constexpr std::string_view INVALID_SHARE_CODE = "Invalid code";

// One profile to share; `modeIdx` is the mode's position in HEAT_MODE_CODES and the curve
// counts only for Custom.
struct ShareEntry {
  int temperature = 0;
  int holdTime = 0;
  int modeIdx = 0;
  Curve customCurve;
};
using ShareEntries = std::array<std::optional<ShareEntry>, SHARE_SLOTS>;

// One profile read from a code. Decoded values are not range-checked: temperatures up to
// 811 °F, holds up to 127 s and mode indexes 6 and 7 can come out.
struct SharedProfile {
  int slot = 0;
  int temperature = 0;
  int holdTime = 0;
  int modeIdx = 0;
  std::optional<Curve> customCurve;  // present only when the code carries points for it
  bool operator==(const SharedProfile&) const = default;
};

// Values are clamped into what the format holds (300–650 °F, 0–90 s, modes 0–5; curve
// points 250–650 °F and 0–90 s, the first six of at least 250 °F). Never fails.
std::string encodeProfileShareCode(const ShareEntries& entries);
// Fails with "Invalid code" only when the text holds fewer than 12 bytes; slots whose fields
// are all zero are left out. Curves that fit neither curve layout are dropped.
Result<std::vector<SharedProfile>> decodeProfileShareCode(std::string_view text);

// 16 bits: tempF − 250 (0–400) in bits 15–7, seconds (0–90) in bits 6–0.
std::uint16_t packCurvePoint(CurvePoint point);
// The reverse without clamping: up to 761 °F and 127 s.
CurvePoint unpackCurvePoint(std::uint16_t packed);

// What a slot of the record gives the export: its stored temperature (500 without one), hold
// time (30 without one), mode (Steady without one, index 0 for a code not in the list) and,
// for Custom, its stored curve.
ShareEntry shareEntryForProfile(const RigState& state, int slot);

// The heat-mode code an imported profile is written with: HEAT_MODE_CODES at the index, or
// Steady when the index names no mode.
int importedHeatModeCode(int modeIdx);

}  // namespace trovik::rig
