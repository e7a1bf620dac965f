/*
 * Converts up to five heat profiles to a short text code and back. Encoding clamps the entries,
 * packs them into 19-bit header words, appends the curves of the Custom slots in slot order and
 * turns the bytes into base64url. Decoding matches curves to slots purely by that order, so both
 * directions must agree on which slots are Custom. The last two functions link a code's entries to
 * the stored record and its heat-mode codes.
 */
#include "rig/share_code.h"

#include <algorithm>
#include <span>

#include "rig/base64url.h"

namespace trovik::rig {
namespace {

// Nine bits of temperature offset, seven of hold time and three of mode index. Five such words
// take 95 of the header's 96 bits.
constexpr int WORD_BITS = 19;
constexpr std::size_t MAX_SHARED_POINTS = 6;
constexpr std::size_t FIXED_CURVE_BYTES = 2 * MAX_SHARED_POINTS;

struct SlotFields {
  int temperature = 0;  // offset from 300 °F
  int holdTime = 0;
  int modeIdx = 0;
};

// Sets the one bits and leaves the rest untouched, so the target range must start as zeros and lie
// inside the buffer. Bit 19, the start of the second slot, is byte 2 with mask 0x80 >> 3 = 0x10.
void writeBits(Bytes& bytes, std::size_t bit, std::uint32_t value, int width) {
  for (int i = width - 1; i >= 0; --i, ++bit)
    if ((value >> i) & 1u) bytes[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
}

// Bits past the end of the data read as 0.
std::uint32_t readBits(std::span<const std::uint8_t> bytes, std::size_t bit, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i, ++bit) {
    const std::uint32_t set = bit / 8 < bytes.size() ? (bytes[bit / 8] >> (7 - bit % 8)) & 1u : 0;
    value = (value << 1) | set;
  }
  return value;
}

SlotFields clampedFields(const ShareEntry& entry) {
  return {std::clamp(entry.temperature, 300, 650) - 300, std::clamp(entry.holdTime, 0, 90),
          std::clamp(entry.modeIdx, 0, CUSTOM_MODE_INDEX)};
}

// 350 °F, 30 s and mode 1 give 50 << 10 | 30 << 3 | 1 = 51441. The fields must be clamped first,
// since a value too wide would spill into its neighbour.
std::uint32_t slotWord(const SlotFields& f) {
  return (static_cast<std::uint32_t>(f.temperature) << 10) |
         (static_cast<std::uint32_t>(f.holdTime) << 3) | static_cast<std::uint32_t>(f.modeIdx);
}

SlotFields splitWord(std::uint32_t word) {
  return {static_cast<int>(word >> 10), static_cast<int>((word >> 3) & 0x7f),
          static_cast<int>(word & 0x7)};
}

// The points a Custom entry carries: the first six of at least 250 °F.
Curve sharedPoints(const Curve& curve) {
  Curve points;
  for (const CurvePoint& point : curve) {
    if (points.size() == MAX_SHARED_POINTS) break;
    if (point.tempF >= 250) points.push_back(point);
  }
  return points;
}

// The caller must have checked that two bytes remain at this position.
std::uint16_t readWord(std::span<const std::uint8_t> data, std::size_t at) {
  return static_cast<std::uint16_t>((data[at] << 8) | data[at + 1]);
}

Curve readPoints(std::span<const std::uint8_t> data, std::size_t at, std::size_t count) {
  Curve curve;
  for (std::size_t i = 0; i < count; ++i)
    curve.push_back(unpackCurvePoint(readWord(data, at + 2 * i)));
  return curve;
}

// Count byte then that many points per Custom slot, ending exactly at the end of the data.
std::optional<std::vector<Curve>> readCountedCurves(std::span<const std::uint8_t> data,
                                                    std::size_t slots) {
  std::vector<Curve> curves;
  std::size_t at = 0;
  for (std::size_t s = 0; s < slots; ++s) {
    if (at >= data.size()) return std::nullopt;
    const std::size_t count = data[at++];
    // The index is already past the count byte, so it is at most the data size and the subtraction
    // cannot wrap.
    if (count > MAX_SHARED_POINTS || 2 * count > data.size() - at) return std::nullopt;
    curves.push_back(readPoints(data, at, count));
    at += 2 * count;
  }
  // Leftover bytes mean the section is not in this layout, and the caller then tries the fixed
  // one.
  if (at != data.size()) return std::nullopt;
  return curves;
}

// The older layout: six points per Custom slot and no count bytes.
std::optional<std::vector<Curve>> readFixedCurves(std::span<const std::uint8_t> data,
                                                  std::size_t slots) {
  if (data.size() != FIXED_CURVE_BYTES * slots) return std::nullopt;
  std::vector<Curve> curves;
  for (std::size_t s = 0; s < slots; ++s)
    curves.push_back(readPoints(data, s * FIXED_CURVE_BYTES, MAX_SHARED_POINTS));
  return curves;
}

}  // namespace

std::uint16_t packCurvePoint(CurvePoint point) {
  const auto temp = static_cast<unsigned>(std::clamp(point.tempF, 250, 650) - 250);
  const auto secs = static_cast<unsigned>(std::clamp(point.timeSecs, 0, 90));
  // 400 °F at 10 s packs to 150 << 7 | 10 = 19210.
  return static_cast<std::uint16_t>((temp << 7) | secs);
}

CurvePoint unpackCurvePoint(std::uint16_t packed) {
  return {250 + (packed >> 7), packed & 0x7f};
}

std::string encodeProfileShareCode(const ShareEntries& entries) {
  Bytes bytes(SHARE_HEADER_BYTES, 0);
  std::vector<Curve> curves;
  for (std::size_t slot = 0; slot < entries.size(); ++slot) {
    if (!entries[slot]) continue;
    const SlotFields fields = clampedFields(*entries[slot]);
    writeBits(bytes, slot * WORD_BITS, slotWord(fields), WORD_BITS);
    // The decoder looks for a curve wherever the header says Custom, so the entry counts as
    // Custom by its clamped index.
    if (fields.modeIdx == CUSTOM_MODE_INDEX)
      curves.push_back(sharedPoints(entries[slot]->customCurve));
  }
  for (const Curve& curve : curves) {
    // An empty curve still writes its count of 0; without that byte the decoder would take the
    // next slot's count for this one.
    bytes.push_back(static_cast<std::uint8_t>(curve.size()));
    for (const CurvePoint& point : curve) {
      const std::uint16_t packed = packCurvePoint(point);
      bytes.push_back(static_cast<std::uint8_t>(packed >> 8));
      bytes.push_back(static_cast<std::uint8_t>(packed));
    }
  }
  return base64UrlEncode(bytes);
}

Result<std::vector<SharedProfile>> decodeProfileShareCode(std::string_view text) {
  const Bytes bytes = base64UrlDecode(text);
  if (bytes.size() < SHARE_HEADER_BYTES) return fail(std::string(INVALID_SHARE_CODE));

  std::array<SlotFields, SHARE_SLOTS> slots;
  std::size_t customSlots = 0;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    slots[s] = splitWord(readBits(bytes, s * WORD_BITS, WORD_BITS));
    if (slots[s].modeIdx == CUSTOM_MODE_INDEX) ++customSlots;
  }

  const auto section = std::span<const std::uint8_t>(bytes).subspan(SHARE_HEADER_BYTES);
  // Both readers give one curve per Custom slot or nothing at all, which keeps nextCurve in range
  // below.
  auto curves = readCountedCurves(section, customSlots);
  if (!curves) curves = readFixedCurves(section, customSlots);

  std::vector<SharedProfile> profiles;
  std::size_t nextCurve = 0;
  for (std::size_t s = 0; s < slots.size(); ++s) {
    const SlotFields& f = slots[s];
    std::optional<Curve> curve;
    if (f.modeIdx == CUSTOM_MODE_INDEX && curves) {
      Curve& read = (*curves)[nextCurve++];
      if (!read.empty()) curve = std::move(read);
    }
    // The encoder leaves an absent slot as zero bits, which would otherwise read back as a 300 °F,
    // 0 s, Steady profile. A Custom slot has index 5, so this never skips a slot whose curve was
    // just taken.
    if (f.temperature == 0 && f.holdTime == 0 && f.modeIdx == 0) continue;
    // Profile numbers start at 1, the header's slots at 0.
    profiles.push_back(
        {static_cast<int>(s) + 1, f.temperature + 300, f.holdTime, f.modeIdx, std::move(curve)});
  }
  return profiles;
}

ShareEntry shareEntryForProfile(const RigState& state, int slot) {
  const auto stored = [slot](const std::map<int, int>& map, int fallback) {
    const auto it = map.find(slot);
    return it != map.end() ? it->second : fallback;
  };
  ShareEntry entry;
  entry.temperature = stored(state.profileTemps, 500);
  entry.holdTime = stored(state.profileHoldTimes, 30);
  entry.modeIdx = heatModeIndex(stored(state.profileModes, HEAT_MODE_STEADY)).value_or(0);
  if (entry.modeIdx == CUSTOM_MODE_INDEX) {
    const auto curve = state.profileCustomCurves.find(slot);
    if (curve != state.profileCustomCurves.end()) entry.customCurve = curve->second;
  }
  return entry;
}

// A decoded three-bit index can be 6 or 7, past the end of the six codes, so the range is checked
// before the lookup.
int importedHeatModeCode(int modeIdx) {
  if (modeIdx < 0 || modeIdx >= static_cast<int>(HEAT_MODE_CODES.size())) return HEAT_MODE_STEADY;
  return HEAT_MODE_CODES[static_cast<std::size_t>(modeIdx)];
}

}  // namespace trovik::rig
