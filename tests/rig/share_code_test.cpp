/*
 * Checks the text codes that carry up to five heating profiles. Encoding packs a 12-byte header
 * with 19 bits per slot, adds a curve section for Custom profiles, and writes the bytes as
 * base64url without padding. Decoding reverses this and reports the non-empty slots with their
 * numbers. It is lenient: a code fails only when it is shorter than the header, and an unreadable
 * curve section costs the curves but not the profiles. Limits are applied when encoding, not when
 * decoding.
 */
#include "rig/share_code.h"

#include <gtest/gtest.h>

#include "rig/base64url.h"

namespace trovik::rig {
namespace {

std::string hex(const Bytes& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// Expects two digits and one separator per byte, hence the step of 3.
Bytes bytesOfHex(std::string_view text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return bytes;
}

std::vector<SharedProfile> decoded(std::string_view code) {
  auto profiles = decodeProfileShareCode(code);
  // A fatal assertion cannot be used in a function that returns a value, so a failed decode is
  // recorded here and an empty list goes back for the caller's own comparison.
  EXPECT_TRUE(profiles) << code;
  return profiles ? *profiles : std::vector<SharedProfile>{};
}

// The values are temperature, hold time, mode index and curve. The slot number is not part of an
// entry; its position among the five gives it.
const ShareEntry SLOT1{480, 30, 0, {}};
const ShareEntry SLOT2{500, 45, 2, {}};
const ShareEntry SLOT5{400, 20, 5, {{400, 0}, {450, 15}}};

// A slot takes 9 bits for the temperature above 300, 7 for the hold time and 3 for the mode. For
// slot 1, 480 is stored as 180, or 010110100, and 30 as 0011110, which together make 5A 1E. Five
// slots use 95 of the 96 header bits. Slot 5 is Custom, so a count byte 02 and two points of two
// bytes follow.
TEST(ShareCode, EncodesTheExamplesByteForByte) {
  struct Case {
    std::string what;
    ShareEntries entries;
    std::string bytes;
    std::string code;
  };
  const Case cases[] = {
      {"slot 1 only",
       {SLOT1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       "5A 1E 00 00 00 00 00 00 00 00 00 00",
       "Wh4AAAAAAAAAAAAA"},
      {"slots 1, 2 and a Custom slot 5",
       {SLOT1, SLOT2, std::nullopt, std::nullopt, SLOT5},
       "5A 1E 0C 85 A8 00 00 00 00 03 21 4A 02 4B 00 64 0F",
       "Wh4MhagAAAAAAyFKAksAZA8"},
      {"no slots", {}, "00 00 00 00 00 00 00 00 00 00 00 00", "AAAAAAAAAAAAAAAA"},
      {"300 °F, 0 s, Steady is all zero bits",
       {ShareEntry{300, 0, 0, {}}, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
       "00 00 00 00 00 00 00 00 00 00 00 00",
       "AAAAAAAAAAAAAAAA"},
  };
  for (const Case& c : cases) {
    const std::string code = encodeProfileShareCode(c.entries);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_EQ(hex(base64UrlDecode(code)), c.bytes) << c.what;
  }
}

// A slot whose 19 bits are all zero is taken as empty and left out of the result. A profile of 300
// °F, 0 s and mode 0 has exactly those bits, so it cannot survive the trip.
TEST(ShareCode, DecodesTheExamples) {
  EXPECT_EQ(decoded("Wh4AAAAAAAAAAAAA"),
            (std::vector<SharedProfile>{{1, 480, 30, 0, std::nullopt}}));
  EXPECT_EQ(decoded("Wh4MhagAAAAAAyFKAksAZA8"),
            (std::vector<SharedProfile>{{1, 480, 30, 0, std::nullopt},
                                        {2, 500, 45, 2, std::nullopt},
                                        {5, 400, 20, 5, Curve{{400, 0}, {450, 15}}}}));
  EXPECT_TRUE(decoded("AAAAAAAAAAAAAAAA").empty());
  EXPECT_TRUE(decoded("!!!!!!!!!!!!!!!!").empty());  // foreign characters read as zero
}

// A character carries 6 bits: 15 characters give 90 bits and so 11 whole bytes, one short of the
// header, while 16 give exactly 96 bits.
TEST(ShareCode, FewerThanTwelveBytesIsInvalid) {
  for (std::string_view text : {"", "A", "Wh4AAAAAAAAAAAA" /* 15 chars, 11 bytes */}) {
    auto profiles = decodeProfileShareCode(text);
    ASSERT_FALSE(profiles) << text;
    EXPECT_EQ(profiles.error(), "Invalid code");
  }
  EXPECT_TRUE(decodeProfileShareCode("Wh4AAAAAAAAAAAAA"));  // 16 chars, 12 bytes
}

// Out-of-range values are moved to the nearest limit before packing: 300 to 650 for the
// temperature, 0 to 90 for the hold time and 0 to 5 for the mode. Without this, a value such as
// 280 would go below zero and spill into neighbouring bits.
TEST(ShareCode, ClampsWhatTheFormatCannotHold) {
  struct Case {
    ShareEntry entry;
    SharedProfile expected;
  };
  const Case cases[] = {
      {{700, 30, 0, {}}, {1, 650, 30, 0, std::nullopt}},
      {{280, 30, 0, {}}, {1, 300, 30, 0, std::nullopt}},
      {{INT_MIN, INT_MAX, 1, {}}, {1, 300, 90, 1, std::nullopt}},
      {{500, -5, 4, {}}, {1, 500, 0, 4, std::nullopt}},
      {{500, 120, -1, {}}, {1, 500, 90, 0, std::nullopt}},
      // An index past Custom is written as Custom, and its curve goes with it.
      {{500, 30, 9, {{400, 10}}}, {1, 500, 30, 5, Curve{{400, 10}}}},
  };
  for (const Case& c : cases) {
    const auto code =
        encodeProfileShareCode({c.entry, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(decoded(code), std::vector<SharedProfile>{c.expected}) << code;
  }
}

// Points under 250 °F are dropped first, then the first six are kept, and their values are
// limited. In the second case nine points become seven and then six, so the one at 360 is lost. A
// curve left without points comes back as none, not as an empty list.
TEST(ShareCode, CurvePointsAreFilteredAndCapped) {
  struct Case {
    std::string what;
    Curve curve;
    std::optional<Curve> expected;
  };
  const Case cases[] = {
      {"eight points keep the first six",
       {{300, 0}, {310, 10}, {320, 20}, {330, 30}, {340, 40}, {350, 50}, {360, 60}, {370, 70}},
       Curve{{300, 0}, {310, 10}, {320, 20}, {330, 30}, {340, 40}, {350, 50}}},
      {"points below 250 °F are dropped before counting",
       {{200, 0},
        {249, 5},
        {300, 10},
        {310, 20},
        {320, 30},
        {330, 40},
        {340, 50},
        {350, 60},
        {360, 70}},
       Curve{{300, 10}, {310, 20}, {320, 30}, {330, 40}, {340, 50}, {350, 60}}},
      {"values clamped into 250–650 °F and 0–90 s",
       {{700, 95}, {250, -4}},
       Curve{{650, 90}, {250, 0}}},
      {"no curve", {}, std::nullopt},
      {"only points below 250 °F", {{100, 0}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto code = encodeProfileShareCode(
        {std::nullopt, std::nullopt, ShareEntry{450, 30, 5, c.curve}, std::nullopt, std::nullopt});
    const auto profiles = decoded(code);
    ASSERT_EQ(profiles.size(), 1u) << c.what;
    EXPECT_EQ(profiles[0].slot, 3) << c.what;
    EXPECT_EQ(profiles[0].customCurve, c.expected) << c.what;
  }
}

// Header: slot 1 Custom 450 °F 30 s, slot 2 Steady 500 °F 20 s, slot 3 Custom 600 °F 60 s.
constexpr std::string_view TWO_CUSTOM_HEADER = "4B 1E AC 82 82 58 F2 80 00 00 00 00";

// Two layouts are accepted: a count byte before each curve's points, or six points of two bytes
// for each Custom profile. The fixed example read as counts would take 05 with ten bytes and 01
// with two, using 14 of 24 bytes, so it fits only the fixed form. If neither fits exactly, both
// curves are dropped, even when the first could be read.
TEST(ShareCode, CurveSectionLayouts) {
  // Chosen so that its first byte, 05, also looks like a valid count.
  const Curve six{{260, 75}, {250, 85}, {270, 90}, {290, 15}, {310, 0}, {330, 1}};
  struct Case {
    std::string what;
    std::string section;  // hex bytes after the header
    std::optional<Curve> first;
    std::optional<Curve> third;
  };
  const Case cases[] = {
      {"counted", "01 4B 00 02 4B 0F 64 00", Curve{{400, 0}}, Curve{{400, 15}, {450, 0}}},
      {"counted, empty first curve", "00 01 64 00", std::nullopt, Curve{{450, 0}}},
      {"fixed, six points each",
       "05 4B 00 55 0A 5A 14 0F 1E 00 28 01 05 4B 00 55 0A 5A 14 0F 1E 00 28 01", six, six},
      {"count above six", "07 4B 00 00", std::nullopt, std::nullopt},
      {"points run past the end", "01 4B 00 02 4B 0F", std::nullopt, std::nullopt},
      {"count byte missing", "01 4B 00", std::nullopt, std::nullopt},
      {"a byte left over", "01 4B 00 01 4B 0F 00", std::nullopt, std::nullopt},
      {"no section", "", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Slots 1 and 3 are Custom, so the section belongs to them in that order; slot 2 is Steady and
    // takes no bytes from it.
    const std::string bytes =
        std::string(TWO_CUSTOM_HEADER) + (c.section.empty() ? "" : " " + c.section);
    const auto profiles = decoded(base64UrlEncode(bytesOfHex(bytes + " ")));
    ASSERT_EQ(profiles.size(), 3u) << c.what;  // profiles survive whatever the curves do
    EXPECT_EQ(profiles[0], (SharedProfile{1, 450, 30, 5, c.first})) << c.what;
    EXPECT_EQ(profiles[1], (SharedProfile{2, 500, 20, 0, std::nullopt})) << c.what;
    EXPECT_EQ(profiles[2], (SharedProfile{3, 600, 60, 5, c.third})) << c.what;
  }
}

// The padding sign is read as six zero bits, which here complete one extra byte. The section grows
// from 5 to 6 bytes, fits neither layout, and the curve is lost while the profiles stay.
TEST(ShareCode, TrailingPaddingAddsZeroBytes) {
  const auto profiles = decoded("Wh4MhagAAAAAAyFKAksAZA8=");
  EXPECT_EQ(profiles, (std::vector<SharedProfile>{{1, 480, 30, 0, std::nullopt},
                                                  {2, 500, 45, 2, std::nullopt},
                                                  {5, 400, 20, 5, std::nullopt}}));

  // Five counted points make 11 section bytes; the padding's zero byte makes it 12, which
  // the older fixed layout happens to fit.
  const std::string code = encodeProfileShareCode(
      {ShareEntry{450, 30, 5, {{400, 0}, {420, 10}, {440, 20}, {460, 30}, {480, 40}}}, std::nullopt,
       std::nullopt, std::nullopt, std::nullopt});
  ASSERT_EQ(code, "Sx6gAAAAAAAAAAAABUsAVQpfFGkecyg");
  // Read in pairs, the same bytes give other points: the count 05 joins 4B from the first point,
  // and 054B means 260 °F and 75 s.
  EXPECT_EQ(decoded(code + "="),
            (std::vector<SharedProfile>{
                {1, 450, 30, 5,
                 Curve{{260, 75}, {250, 85}, {270, 95}, {290, 105}, {310, 115}, {330, 0}}}}));
}

// The fields come back as stored: 300 plus 511 is 811, 7 set bits are 127, and mode 7 is kept
// although encoding stops at 5. Users of the result have to handle such values. Slot 4 counts as
// filled because its mode bits are not zero.
TEST(ShareCode, DecodedValuesAreNotRangeChecked) {
  // Every header bit of slot 1 set, slot 4 with mode 6 only.
  const Bytes bytes = bytesOfHex("FF FF E0 00 00 00 00 00 00 60 00 00 ");
  EXPECT_EQ(
      decoded(base64UrlEncode(bytes)),
      (std::vector<SharedProfile>{{1, 811, 127, 7, std::nullopt}, {4, 300, 0, 6, std::nullopt}}));
}

// The upper 9 bits hold the temperature above 250 and the lower 7 the seconds: 400 °F and 15 s
// give 150 * 128 + 15, or 0x4B0F. Packing alone raises 200 to 250; dropping such points is left to
// the encoder. Unpacking applies no limits, so 0xFFFF gives 250 + 511 and 127.
TEST(ShareCode, PackedCurvePoints) {
  const std::tuple<CurvePoint, std::uint16_t, CurvePoint> cases[] = {
      {{250, 0}, 0x0000, {250, 0}},    {{400, 15}, 0x4B0F, {400, 15}},
      {{450, 0}, 0x6400, {450, 0}},    {{650, 90}, 0xC85A, {650, 90}},
      {{700, 100}, 0xC85A, {650, 90}}, {{200, -3}, 0x0000, {250, 0}},
  };
  for (const auto& [point, packed, back] : cases) {
    EXPECT_EQ(packCurvePoint(point), packed) << point.tempF << "/" << point.timeSecs;
    EXPECT_EQ(unpackCurvePoint(packed), back);
  }
  EXPECT_EQ(unpackCurvePoint(0xFFFF), (CurvePoint{761, 127}));
}

// Indexes 0 to 5 map to 161 plus 16 times the index. The decoder can also deliver 6 and 7, and
// these fall back to the code of index 0.
TEST(ShareCode, ImportedHeatModeCode) {
  const std::pair<int, int> cases[] = {{0, 161}, {1, 177}, {2, 193}, {3, 209}, {4, 225},
                                       {5, 241}, {6, 161}, {7, 161}, {-1, 161}};
  for (auto [index, code] : cases) EXPECT_EQ(importedHeatModeCode(index), code) << index;
}

// A slot without stored values gets 500 °F, 30 s and mode index 0. Each value falls back by
// itself, so slot 2 keeps its 520 °F while its hold time is filled in.
TEST(ShareCode, EntryForAProfileOfTheRecord) {
  RigState state;
  state.profileTemps = {{1, 450}, {2, 520}};
  state.profileHoldTimes = {{1, 40}};
  state.profileModes = {{1, HEAT_MODE_CUSTOM}, {2, 99}, {4, HEAT_MODE_CUSTOM}};
  state.profileCustomCurves = {{1, {{400, 0}, {450, 15}}}, {2, {{300, 0}}}};
  struct Case {
    int slot;
    int temperature;
    int holdTime;
    int modeIdx;
    Curve curve;
  };
  const Case cases[] = {
      {1, 450, 40, 5, {{400, 0}, {450, 15}}},
      {2, 520, 30, 0, {}},  // a code outside the list counts as index 0; no curve unless Custom
      {3, 500, 30, 0, {}},  // nothing stored
      {4, 500, 30, 5, {}},  // Custom without a stored curve
  };
  for (const Case& c : cases) {
    const ShareEntry entry = shareEntryForProfile(state, c.slot);
    EXPECT_EQ(entry.temperature, c.temperature) << c.slot;
    EXPECT_EQ(entry.holdTime, c.holdTime) << c.slot;
    EXPECT_EQ(entry.modeIdx, c.modeIdx) << c.slot;
    EXPECT_EQ(entry.customCurve, c.curve) << c.slot;
  }
}

}  // namespace
}  // namespace trovik::rig
