/*
 * Turns one line of text into a ControlLine or an error message. The line is split into words; the
 * first selects the kind, the second is the address, and the switch checks what may follow for
 * that kind. Nothing is carried out here, and a line with words too many or too few is refused
 * instead of being partly used.
 */
#include "tools/rig-sim/control_line.h"

#include <charconv>
#include <map>
#include <vector>

#include "tools/rig-sim/hex.h"
#include "tools/rig-sim/rig_config.h"

namespace trovik::rigsim {
namespace {

using Kind = ControlLine::Kind;

// The words are views into the line, not copies, so they are valid only as long as its text. The
// report case also relies on this to find its place in the line.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // After trailing blanks or a carriage return nothing is left to collect, and this check keeps
    // an empty word out.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

std::optional<int> number(std::string_view text, int min, int max) {
  int v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole word has to be a number, so "42x" is refused although from_chars reads 42 from it. A
  // value too large for int is reported through ec. Both limits are inclusive.
  if (ec != std::errc() || ptr != text.data() + text.size() || v < min || v > max)
    return std::nullopt;
  return v;
}

}  // namespace

Result<ControlLine> parseControlLine(std::string_view line) {
  static const std::map<std::string_view, Kind> kinds{
      {"drop", Kind::Drop},       {"off", Kind::Off},           {"on", Kind::On},
      {"battery", Kind::Battery}, {"charging", Kind::Charging}, {"report", Kind::Report},
      {"mute", Kind::Mute},       {"unmute", Kind::Unmute},     {"fail-writes", Kind::FailWrites},
      {"stream", Kind::Stream}};
  const auto w = words(line);
  if (w.empty()) return fail("empty line");
  auto kind = kinds.find(w[0]);
  if (kind == kinds.end()) return fail("unknown control " + std::string(w[0]));
  if (w.size() < 2) return fail(std::string(w[0]) + " needs an address");
  auto address = normaliseAddress(w[1]);
  if (!address) return fail(address.error());

  ControlLine c;
  c.kind = kind->second;
  c.address = *address;
  // Cannot wrap around, because lines with fewer than two words have already returned.
  const std::size_t extra = w.size() - 2;
  switch (c.kind) {
    case Kind::Drop:
    case Kind::Off:
    case Kind::On:
    case Kind::Mute:
    case Kind::Unmute:
      if (extra != 0) return fail(std::string(w[0]) + " takes only an address");
      return c;
    case Kind::Battery: {
      // The count is checked before w[2] is read, as the word may not exist.
      auto v = extra == 1 ? number(w[2], 0, 100) : std::nullopt;
      if (!v) return fail("battery needs a percent from 0 to 100");
      c.number = *v;
      return c;
    }
    case Kind::Charging:
    case Kind::FailWrites:
      if (extra != 1 || (w[2] != "on" && w[2] != "off"))
        return fail(std::string(w[0]) + " needs on or off");
      c.flag = w[2] == "on";
      return c;
    case Kind::Report: {
      if (extra < 1) return fail("report needs hex bytes");
      // The bytes may span several words, so parsing resumes at the third word and takes the rest
      // of the line. In "report C0:FF:EE:00:00:01 A9 03" that word starts at offset 25: seven
      // characters, a 17-character address and a space.
      auto bytes = parseHex(line.substr(static_cast<std::size_t>(w[2].data() - line.data())));
      if (!bytes || bytes->empty()) return fail("report needs hex bytes");
      c.bytes = *bytes;
      return c;
    }
    case Kind::Stream: {
      // Both numbers need exactly two extra words; with one, reading w[3] would run past the end.
      auto count = extra == 2 ? number(w[2], 1, 10'000'000) : std::nullopt;
      auto rate = extra == 2 ? number(w[3], 1, 10'000) : std::nullopt;
      if (!count || !rate) return fail("stream needs a count and a rate per second");
      c.number = *count;
      c.rate = *rate;
      return c;
    }
  }
  // Each case above returns, so this is reached only by a kind that has no case.
  return fail("unhandled control");
}

}  // namespace trovik::rigsim
