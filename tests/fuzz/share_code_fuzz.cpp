// Share codes arrive as pasted text and from other users' rigs: any text must decode
// without overreads or undefined behaviour, and decoding must agree with encoding.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "rig/base64url.h"
#include "rig/share_code.h"

namespace {

using namespace trovik::rig;

void check(bool condition) {
  if (!condition) std::abort();
}

std::size_t decodedLength(std::size_t characters) {
  const std::size_t rest = characters % 4;
  return characters / 4 * 3 + (rest == 0 ? 0 : rest <= 2 ? 1 : 2);
}

bool inEncodableRange(const SharedProfile& p) {
  if (p.temperature > 650 || p.holdTime > 90 || p.modeIdx > CUSTOM_MODE_INDEX) return false;
  for (const CurvePoint& point : p.customCurve.value_or(Curve{}))
    if (point.tempF > 650 || point.timeSecs > 90) return false;
  return true;
}

std::vector<SharedProfile> reencoded(const std::vector<SharedProfile>& profiles) {
  ShareEntries entries;
  for (const SharedProfile& p : profiles) {
    check(p.slot >= 1 && p.slot <= SHARE_SLOTS);
    entries[static_cast<std::size_t>(p.slot - 1)] =
        ShareEntry{p.temperature, p.holdTime, p.modeIdx, p.customCurve.value_or(Curve{})};
  }
  auto again = decodeProfileShareCode(encodeProfileShareCode(entries));
  check(again.ok());
  return *again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Characters are code points: never more than one per byte, exactly one per byte in ASCII.
  const Bytes bytes = base64UrlDecode(text);
  const bool ascii = std::all_of(data, data + size, [](std::uint8_t b) { return b < 0x80; });
  check(ascii ? bytes.size() == decodedLength(size) : bytes.size() <= decodedLength(size));
  check(base64UrlDecode(base64UrlEncode(bytes)) == bytes);

  auto profiles = decodeProfileShareCode(text);
  check(profiles.ok() == (bytes.size() >= SHARE_HEADER_BYTES));
  if (!profiles) return 0;

  // A second trip through the encoder is exact; the first may only clamp values the format
  // cannot carry, so profiles already in range come back unchanged.
  const std::vector<SharedProfile> once = reencoded(*profiles);
  check(reencoded(once) == once);
  check(once.size() == profiles->size());
  for (std::size_t i = 0; i < once.size(); ++i)
    if (inEncodableRange((*profiles)[i])) check(once[i] == (*profiles)[i]);
  return 0;
}
