// Feeds arbitrary notifications to the report decoder and arbitrary text to the rig text
// clean-up and the name frames, and checks what must hold for any input.

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include "rig/conversions.h"
#include "rig/firmware_date.h"
#include "rig/frames.h"
#include "rig/reports.h"
#include "rig/rig_text.h"

namespace {

using namespace trovik::rig;

// Aborts instead of using assert, so the check also holds in builds with NDEBUG, and the fuzzer
// sees a crash and keeps the input.
void require(bool holds) {
  if (!holds) std::abort();
}

// Well-formed UTF-8 without category Other and without white space at either end.
void checkCleanText(std::string_view text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  UChar32 c = 0;
  bool first = true;
  while (i < length) {
    // U8_NEXT moves i past one sequence and sets c negative when that sequence is ill-formed, so
    // the next check is the UTF-8 check.
    U8_NEXT(data, i, length, c);
    require(c >= 0);
    require((U_GET_GC_MASK(c) & U_GC_C_MASK) == 0);
    if (first) require(!u_isUWhiteSpace(c));
    first = false;
  }
  // After the loop c still holds the last code point, so this covers the far end. Empty text has
  // no ends and passes.
  if (length > 0) require(!u_isUWhiteSpace(c));
}

// Checks only ranges that hold for any input. A report of a type not named here passes, and so
// does a curve with no points.
void checkReport(const Report& report) {
  if (const auto* s = std::get_if<StatusReport>(&report)) {
    require(s->rigUnit == 'F' || s->rigUnit == 'C');
    require(s->tempOffsetF >= -128 && s->tempOffsetF <= 127);
  } else if (const auto* c = std::get_if<CurveReport>(&report)) {
    require(c->points.size() <= 3);
    for (const CurvePoint& p : c->points)
      require(p.tempF >= MIN_TEMP_F && p.tempF <= MAX_TEMP_F && p.timeSecs <= MAX_HOLD_SECONDS);
  } else if (const auto* h = std::get_if<HoldTimeReport>(&report)) {
    require(h->profile >= 1 && h->profile <= 5 && h->seconds >= 1);
  } else if (const auto* t = std::get_if<TotalTimeReport>(&report)) {
    require(t->totalTimeSeconds > 0);
  } else if (const auto* serial = std::get_if<SerialReport>(&report)) {
    require(!serial->serial.empty());
    checkCleanText(serial->serial);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // No date, the day number just below the threshold and the threshold itself: decoding that
  // depends on the date runs on both of its sides.
  for (std::optional<int> date :
       {std::optional<int>{}, std::optional<int>{QUICK_ADJUST_FIRMWARE - 1},
        std::optional<int>{QUICK_ADJUST_FIRMWARE}}) {
    if (const auto report = decodeReport(bytes, date)) checkReport(*report);
  }

  const std::string cleaned = cleanRigText(bytes);
  checkCleanText(cleaned);
  const auto cleanedBytes =
      std::span(reinterpret_cast<const std::uint8_t*>(cleaned.data()), cleaned.size());
  // Cleaning must be idempotent: a second pass over its own output may change nothing.
  require(cleanRigText(cleanedBytes) == cleaned);
  const auto text = firmwareText(bytes);
  // The firmware text is absent exactly when cleaning leaves nothing, never present but empty.
  require(text.has_value() != cleaned.empty());
  (void)hasQuickAdjust(firmwareDate(text));

  const auto name = nameFrames(std::string_view(reinterpret_cast<const char*>(data), size));
  // The frame sizes are fixed, whether the name is empty, too long or not UTF-8.
  require(name[0].size() == 20 && name[1].size() == 15);
  return 0;
}
