/*
 * Simulates the rig's end of a link: command frames go in, report frames come out, and time passes
 * only when advance() is called. receive() checks a frame's shape before handle() touches any
 * state, so the handlers can index it freely. Control frames start and stop heating sessions,
 * which advance() counts down in one-second steps. The report builders read the same state and
 * never change it. Frames open with an opcode and a length byte and close with the opcode again.
 */
#include "tools/rig-sim/rig_model.h"

#include <algorithm>
#include <cstdio>

namespace trovik::rigsim {
namespace {

constexpr int AMBIENT_F = 72;
// At these rates a chamber at 72 °F reaches 480 °F on the 21st second and cools back in 68.
constexpr int HEAT_RATE_F_PER_S = 20;
constexpr int COOL_RATE_F_PER_S = 6;
constexpr int CLEANING_SECS = 60;
constexpr int CLEANING_TEMP_F = 650;
constexpr int EXTENSION_SECS = 10;
constexpr std::uint8_t ON = 0xAA;

// With lo() this splits a value into a big-endian word: 480 is 0x01E0, so hi gives 0x01 and lo
// gives 0xE0.
std::uint8_t hi(int v) {
  return static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
std::uint8_t lo(int v) {
  return static_cast<std::uint8_t>(v & 0xFF);
}
// Reads a big-endian word; at + 1 must lie inside the frame.
int word(const rig::Bytes& f, std::size_t at) {
  return f[at] << 8 | f[at + 1];
}

std::string hexByte(int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b & 0xFF);
  return buf;
}

// The frame length each command opcode must have.
std::optional<std::size_t> commandLength(std::uint8_t opcode) {
  // Lengths count the whole frame, including opcode, length byte and closing opcode. For example,
  // 0xBA has 3 leading bytes, three points of 5 bytes and the closing byte: 19. The handlers'
  // fixed indexes rely on these numbers.
  switch (opcode) {
    case 0xB1:
      return 9;
    case 0xB3:
      return 8;
    case 0xB5:
      return 5;
    case 0xB7:
      return 6;
    case 0xB9:
      return 20;
    case 0xBA:
    case 0xBB:
      return 19;
    case 0xC6:
      return 4;
    case 0xD1:
      return 20;
    case 0xD2:
      return 15;
    default:
      return std::nullopt;
  }
}

// 0xB9 is left out because its profile number sits at index 3; handle() checks that one.
bool carriesProfileAt2(std::uint8_t opcode) {
  return opcode == 0xB3 || opcode == 0xB5 || opcode == 0xB7 || opcode == 0xBA || opcode == 0xBB;
}

// Latin-1 bytes (each name character is one byte) as UTF-8 text.
std::string latin1ToUtf8(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  // Stops at the first zero byte, so a short name needs no separate length.
  for (std::size_t i = 0; i < n && bytes[i] != 0; ++i) {
    const std::uint8_t b = bytes[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // Bytes from 0x80 up take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | b >> 6);
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Writes exactly five bytes either way, which keeps the curve report's length fixed. A missing
// point is five zeros, the same form storeCurvePoints() reads as a gap.
void appendPoint(rig::Bytes& out, const std::optional<rig::CurvePoint>& p) {
  if (!p) {
    out.insert(out.end(), 5, 0);
    return;
  }
  const int c = rig::fahrenheitToCelsiusFloor(p->tempF);
  out.insert(out.end(), {hi(p->tempF), lo(p->tempF), hi(c), lo(c), lo(p->timeSecs)});
}

}  // namespace

RigModel::RigModel(const RigConfig& config)
    : battery_(config.battery),
      charging_(config.charging),
      serial_(config.serial),
      name_(config.name) {
  profiles_[0] = {480, rig::HEAT_MODE_STEADY, 30, {}};
  profiles_[1] = {520, rig::HEAT_MODE_ASCENT, 45, {}};
  profiles_[2] = {450, rig::HEAT_MODE_DESCENT, 40, {}};
  profiles_[3] = {500, rig::HEAT_MODE_VALLEY, 30, {}};
  profiles_[4] = {540, rig::HEAT_MODE_CUSTOM, 60, config.customCurve};
  // Seeds the raw name bytes so that a rename of one part keeps the rest. Bytes beyond the 29th
  // are not copied.
  for (std::size_t i = 0; i < name_.size() && i < nameBytes_.size(); ++i)
    nameBytes_[i] = static_cast<std::uint8_t>(name_[i]);
}

Result<std::vector<rig::Bytes>> RigModel::receive(const rig::Bytes& f) {
  // Must come first, since the opcode and length byte are read next.
  if (f.size() < 2) return fail("frame shorter than 2 bytes");
  const std::uint8_t op = f[0];
  const auto expected = commandLength(op);
  if (!expected) return fail("unknown opcode " + hexByte(op));
  // The real size, the length byte and the opcode's fixed length must all agree: a 0xB5 frame
  // needs 5 bytes and f[1] equal to 5.
  if (f.size() != *expected || f[1] != f.size())
    return fail("opcode " + hexByte(op) + " needs length " + std::to_string(*expected) + ", got " +
                std::to_string(f.size()) + " bytes with length byte " + std::to_string(f[1]));
  if (f.back() != op) return fail("last byte " + hexByte(f.back()) + " does not repeat the opcode");
  if (carriesProfileAt2(op) && (f[2] < 1 || f[2] > 5))
    return fail("profile " + std::to_string(f[2]) + " out of range");
  return handle(f);
}

// Expects a frame that passed the checks in receive(). Cases that can still fail do so before they
// change state.
Result<std::vector<rig::Bytes>> RigModel::handle(const rig::Bytes& f) {
  using Reports = std::vector<rig::Bytes>;
  // Used just by the opcodes that carry a profile here; the shortest command has 4 bytes, so the
  // read is in range.
  const int p = f[2];
  switch (f[0]) {
    case 0xB1:
      return timeSync();
    case 0xB3:
      // Stored as sent, without a range check; targetF() limits it when heating. The answer echoes
      // the stored value.
      profiles_[p - 1].tempF = word(f, 3);
      return Reports{profileTemp(p)};
    case 0xB5:
      if (!rig::heatModeIndex(f[3])) return fail("unknown heat mode " + hexByte(f[3]));
      profiles_[p - 1].mode = f[3];
      return Reports{profileMode(p)};
    case 0xB7:
      // A running session keeps its countdown, because the hold time is copied only when a session
      // starts.
      profiles_[p - 1].holdSecs = word(f, 3);
      return Reports{profileHold(p)};
    case 0xB9:
      if (f[3] < 1 || f[3] > 5) return fail("profile " + std::to_string(f[3]) + " out of range");
      return control(f);
    case 0xBA:
    case 0xBB: {
      const bool first = f[0] == 0xBA;
      // The 0xBA frame fills slots 0 to 2 and 0xBB slots 3 to 5.
      storeCurvePoints(p, first ? 0 : 3, f);
      return Reports{curveReport(p, first)};
    }
    case 0xC6:
      if (f[2] != ON && f[2] != 0) return fail("cleaning byte " + hexByte(f[2]) + " is neither");
      if (f[2] == ON) {
        // Cleaning also counts as heating, so advance() runs its countdown and warms the chamber.
        cleaning_ = heating_ = true;
        countdown_ = CLEANING_SECS;
        sessionSecs_ = 0;
      } else if (cleaning_) {
        // A cleaning-off frame ends only a cleaning run; an ordinary session carries on.
        cleaning_ = heating_ = false;
        countdown_ = 0;
      }
      // An empty list means accepted with nothing to send, unlike an error, which means ignored.
      return std::vector<rig::Bytes>{};
    case 0xD1:
      rename(0, 17, f);
      return std::vector<rig::Bytes>{};
    case 0xD2:
      rename(17, 12, f);
      return std::vector<rig::Bytes>{};
  }
  return fail("unhandled opcode " + hexByte(f[0]));
}

// std::exchange sets the flag and returns its old value, so the full report goes out once until
// linkClosed() clears the flag.
std::vector<rig::Bytes> RigModel::timeSync() {
  // The first time frame of a link prompts the whole report; later ones the statistics.
  if (std::exchange(reportedOnLink_, true)) return statisticsReports();
  return fullReport();
}

// The frame carries the full set of settings rather than a change, so each one is overwritten. The
// profile is stored first because startSession() takes the hold time from it.
std::vector<rig::Bytes> RigModel::control(const rig::Bytes& f) {
  activeProfile_ = f[3];
  lightMode_ = f[6];
  autoOffMinutes_ = f[8];
  unitCode_ = f[9] == rig::UNIT_CODE_C ? rig::UNIT_CODE_C : rig::UNIT_CODE_F;
  haptics_ = f[11] == ON;
  brightness_ = std::min<int>(f[13], 100);
  offsetF_ =
      std::clamp(rig::decodeSignedByte(f[14]), -rig::MAX_TEMP_OFFSET_F, rig::MAX_TEMP_OFFSET_F);
  const int extensions = std::min<int>(f[12], 9);
  const bool heat = f[10] == ON;
  // Compares the request with the current state, so a repeated heat-on frame does not restart the
  // session.
  if (heat && !heating_) {
    startSession();
  } else if (!heat && heating_) {
    endSession();
  } else if (heating_ && extensions > extensions_) {
    // The frame gives a running total, so only the increase adds time: going from 1 to 3 adds 20
    // seconds, and resending 3 adds none. A lower total does not shorten the session.
    countdown_ += EXTENSION_SECS * (extensions - extensions_);
  }
  extensions_ = heating_ ? extensions : 0;
  return {statusReport()};
}

void RigModel::startSession() {
  heating_ = true;
  cleaning_ = false;
  countdown_ = profiles_[activeProfile_ - 1].holdSecs;
  sessionSecs_ = 0;
  // Drops the leftover milliseconds so the session's first second is a full one. The chamber
  // temperature stays, so a warm rig starts warm.
  msCarry_ = 0;
}

void RigModel::endSession() {
  // Has to look at cleaning_ before it is cleared below: cleaning runs do not count towards the
  // lifetime statistics.
  if (!cleaning_) {
    ++cycles_;
    totalSecs_ += sessionSecs_;
  }
  heating_ = cleaning_ = false;
  countdown_ = 0;
  extensions_ = 0;
}

// Cleaning ignores both profile and offset. Otherwise the limit applies to the sum, so an offset
// cannot push the target past the rig's range.
int RigModel::targetF() const {
  if (cleaning_) return CLEANING_TEMP_F;
  return std::clamp(profiles_[activeProfile_ - 1].tempF + offsetF_, rig::MIN_TEMP_F,
                    rig::MAX_TEMP_F);
}

void RigModel::advance(int ms) {
  msCarry_ += ms;
  // Works in whole seconds and carries the remainder: two calls of 600 ms make one step and leave
  // 200 ms. If the session ends midway, the remaining steps cool.
  while (msCarry_ >= 1000) {
    msCarry_ -= 1000;
    if (heating_) {
      // Taking the minimum avoids overshoot: with a target of 480, a chamber at 472 goes to 480,
      // not 492. It also drops the chamber at once to a target lowered below it.
      chamberF_ = std::min(targetF(), chamberF_ + HEAT_RATE_F_PER_S);
      if (chamberF_ > targetF()) chamberF_ = targetF();
      ++sessionSecs_;
      // A hold of 30 ends on the 30th step; a hold of 0 still runs for one.
      if (--countdown_ <= 0) endSession();
    } else {
      chamberF_ = std::max(AMBIENT_F, chamberF_ - COOL_RATE_F_PER_S);
    }
  }
}

// Only the link flag is reset; settings and a running session survive a disconnect.
void RigModel::linkClosed() {
  reportedOnLink_ = false;
}

void RigModel::storeCurvePoints(int p, std::size_t first, const rig::Bytes& f) {
  // Points are kept by position; an all-zero point is a gap the curve does not have.
  std::array<std::optional<rig::CurvePoint>, 6> slots;
  const rig::Curve& old = profiles_[p - 1].curve;
  // Loads the stored points first, so that the half this frame does not carry is kept.
  for (std::size_t i = 0; i < old.size() && i < slots.size(); ++i) slots[i] = old[i];
  for (std::size_t i = 0; i < 3; ++i) {
    // Points start at indexes 3, 8 and 13. Temperature is read from the first two bytes and time
    // from the fifth; the two between matter only to the all-zero test.
    const std::size_t at = 3 + 5 * i;
    const auto from = f.begin() + static_cast<std::ptrdiff_t>(at);
    const bool empty = std::all_of(from, from + 5, [](auto b) { return b == 0; });
    slots[first + i] =
        empty ? std::nullopt : std::optional(rig::CurvePoint{word(f, at), f[at + 4]});
  }
  // Packs the slots without gaps, so two points in the first half and none in the second give a
  // curve of size two.
  rig::Curve curve;
  for (const auto& s : slots)
    if (s) curve.push_back(*s);
  profiles_[p - 1].curve = curve;
}

// Either part rebuilds the whole name, so after the first frame the old tail can still show until
// the second arrives, unless a zero byte ends the name earlier.
void RigModel::rename(std::size_t first, std::size_t count, const rig::Bytes& f) {
  for (std::size_t i = 0; i < count; ++i) nameBytes_[first + i] = f[2 + i];
  name_ = latin1ToUtf8(nameBytes_.data(), nameBytes_.size());
}

rig::Bytes RigModel::statusReport() const {
  const Profile& active = profiles_[activeProfile_ - 1];
  const int shown =
      unitCode_ == rig::UNIT_CODE_C ? rig::fahrenheitToCelsiusFloor(chamberF_) : chamberF_;
  // The offset goes out as a two's complement byte, so -5 is 0xFB. The countdown has one byte and
  // is capped: 300 seconds left shows as 255.
  return {0xA9,
          20,
          lo(offsetF_),
          lo(activeProfile_),
          0x00,
          0x00,
          lo(lightMode_),
          heating_ ? ON : std::uint8_t{0},
          lo(autoOffMinutes_),
          lo(active.mode),
          hi(shown),
          lo(shown),
          lo(unitCode_),
          lo(std::clamp(countdown_, 0, 255)),
          haptics_ ? ON : std::uint8_t{0},
          lo(extensions_),
          lo(battery_),
          charging_ ? ON : std::uint8_t{0},
          lo(brightness_),
          0xA9};
}

rig::Bytes RigModel::profileTemp(int p) const {
  const int f = profiles_[p - 1].tempF;
  const int c = rig::fahrenheitToCelsiusFloor(f);
  return {0xA3, 8, lo(p), hi(f), lo(f), hi(c), lo(c), 0xA3};
}

rig::Bytes RigModel::profileMode(int p) const {
  return {0xA5, 5, lo(p), lo(profiles_[p - 1].mode), 0xA5};
}

rig::Bytes RigModel::profileHold(int p) const {
  const int s = profiles_[p - 1].holdSecs;
  return {0xA7, 6, lo(p), hi(s), lo(s), 0xA7};
}

// Each half is 3 leading bytes, three 5-byte points and the closing opcode, 19 in all. A
// three-point curve fills the first half and leaves the second all zeros.
rig::Bytes RigModel::curveReport(int p, bool firstHalf) const {
  const std::uint8_t op = firstHalf ? 0xAA : 0xAB;
  rig::Bytes out{op, 19, lo(p)};
  const rig::Curve& curve = profiles_[p - 1].curve;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = (firstHalf ? 0 : 3) + i;
    appendPoint(out, at < curve.size() ? std::optional(curve[at]) : std::nullopt);
  }
  out.push_back(op);
  return out;
}

// Both frames share opcode 0xA2; their lengths, 19 and 11, tell them apart.
std::vector<rig::Bytes> RigModel::statisticsReports() const {
  const int favourite = 480;
  rig::Bytes full{0xA2,
                  19,
                  hi(favourite),
                  lo(favourite),
                  0,
                  0,
                  hi(cycles_),
                  lo(cycles_),
                  hi(mostInADay_),
                  lo(mostInADay_),
                  hi(chargeCycles_),
                  lo(chargeCycles_),
                  rig::HEAT_MODE_STEADY,
                  0,
                  0,
                  0,
                  0,
                  30,
                  0xA2};
  // Sent as four bytes, highest first: 7260 seconds is 00 00 1C 5C.
  const auto t = static_cast<std::uint32_t>(totalSecs_);
  rig::Bytes time{0xA2,
                  11,
                  lo(static_cast<int>(t >> 24)),
                  lo(static_cast<int>(t >> 16)),
                  lo(static_cast<int>(t >> 8)),
                  lo(static_cast<int>(t)),
                  0,
                  0,
                  0,
                  0,
                  0xA2};
  return {full, time};
}

std::vector<rig::Bytes> RigModel::fullReport() const {
  std::vector<rig::Bytes> out;
  for (int p = 1; p <= 5; ++p) out.push_back(profileTemp(p));
  for (int p = 1; p <= 5; ++p) out.push_back(profileMode(p));
  for (int p = 1; p <= 5; ++p) out.push_back(profileHold(p));
  for (int p = 1; p <= 5; ++p) {
    // Curves are reported just for profiles in custom mode. With one such profile the full report
    // has 15 + 2 + 1 + 2 + 1 = 21 frames.
    if (profiles_[p - 1].mode != rig::HEAT_MODE_CUSTOM) continue;
    out.push_back(curveReport(p, true));
    out.push_back(curveReport(p, false));
  }
  // The 3 covers opcode, length byte and closing opcode, so an 8-character serial gives 11.
  rig::Bytes serial{0xC3, lo(static_cast<int>(serial_.size() + 3))};
  serial.insert(serial.end(), serial_.begin(), serial_.end());
  serial.push_back(0xC3);
  out.push_back(serial);
  for (auto& s : statisticsReports()) out.push_back(s);
  out.push_back(statusReport());
  return out;
}

}  // namespace trovik::rigsim
