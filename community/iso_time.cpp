/*
 * Reads a date, a clock time, an optional fraction and an optional zone from left to right, with
 * one position that the helpers move forward. A part that does not match ends the parse with none.
 * The ranges are checked once all parts are read, and only then is the sum of days, clock and zone
 * formed.
 */
#include "community/iso_time.h"

#include <cctype>
#include <chrono>

namespace trovik::community {
namespace {

// Reads exactly n digits at pos.
bool digits(std::string_view s, std::size_t& pos, std::size_t n, int& out) {
  // The position moves only after n digits were read, but out may already hold part of a number on
  // failure.
  if (pos + n > s.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[pos + i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = out * 10 + (c - '0');
  }
  pos += n;
  return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

// "Z", "+HH:MM", "+HHMM", "+HH" or nothing; minutes east of UTC.
std::optional<int> zoneMinutes(std::string_view s, std::size_t pos) {
  if (pos == s.size()) return 0;
  if (s.substr(pos) == "Z" || s.substr(pos) == "z") return 0;
  if (s[pos] != '+' && s[pos] != '-') return std::nullopt;
  const int sign = s[pos] == '-' ? -1 : 1;
  ++pos;
  int h = 0;
  int m = 0;
  if (!digits(s, pos, 2, h)) return std::nullopt;
  if (pos < s.size()) {
    // The colon is optional, yet minutes must follow it: "+05:30" gives 330 and "-08" gives -480,
    // while "+05:" is refused.
    if (s[pos] == ':') ++pos;
    if (!digits(s, pos, 2, m)) return std::nullopt;
  }
  if (pos != s.size() || h > 23 || m > 59) return std::nullopt;
  return sign * (h * 60 + m);
}

}  // namespace

std::optional<std::int64_t> parseIsoTime(std::string_view s) {
  std::size_t pos = 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0;
  if (!digits(s, pos, 4, y) || !expect(s, pos, '-') || !digits(s, pos, 2, mo) ||
      !expect(s, pos, '-') || !digits(s, pos, 2, d))
    return std::nullopt;
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!digits(s, pos, 2, h) || !expect(s, pos, ':') || !digits(s, pos, 2, mi) ||
      !expect(s, pos, ':') || !digits(s, pos, 2, sec))
    return std::nullopt;
  int millis = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    int scale = 100;
    const std::size_t start = pos;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
      // The weights run 100, 10, 1 and then 0, so ".5" gives 500 and ".123456" gives 123; later
      // digits are cut, not rounded.
      millis += (s[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  const std::optional<int> zone = zoneMinutes(s, pos);
  using namespace std::chrono;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                            day{static_cast<unsigned>(d)}};
  // date.ok() refuses days such as 30 February before sys_days uses them. A leap second, 60,
  // passes and counts as the first second of the next minute.
  if (!zone || !date.ok() || h > 23 || mi > 59 || sec > 60) return std::nullopt;
  const std::int64_t days = sys_days{date}.time_since_epoch().count();
  const std::int64_t clock = std::int64_t{h} * 3600 + std::int64_t{mi} * 60 + sec;
  // The offset is east of UTC, so it is subtracted: 10:00+02:00 is 08:00 UTC.
  const std::int64_t secs = days * 86400 + clock - std::int64_t{*zone} * 60;
  return secs * 1000 + millis;
}

}  // namespace trovik::community
