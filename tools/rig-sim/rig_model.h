#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "rig/conversions.h"
#include "rig/rig_types.h"
#include "tools/rig-sim/rig_config.h"

namespace trovik::rigsim {

// The rig's side of the frame protocol: its state, the command frames it understands, the
// reports it sends, and a session that runs down in simulated time. Pure: no bus, no clock.
class RigModel {
 public:
  struct Profile {
    int tempF = 480;
    int mode = rig::HEAT_MODE_STEADY;
    int holdSecs = 30;
    rig::Curve curve;
  };

  explicit RigModel(const RigConfig& config);

  // Handles one command frame. Yields the reports the rig sends in answer (possibly none),
  // or the reason the frame was ignored; an ignored frame changes nothing.
  Result<std::vector<rig::Bytes>> receive(const rig::Bytes& frame);
  // Moves simulated time on: the session countdown and the chamber temperature.
  void advance(int ms);
  // Forgets the link: the next time frame counts as the first of a new link.
  void linkClosed();

  // The status report the rig sends about every 500 ms.
  rig::Bytes statusReport() const;
  // Everything the rig reports after the first time frame of a link.
  std::vector<rig::Bytes> fullReport() const;
  std::vector<rig::Bytes> statisticsReports() const;

  void setBattery(int percent) { battery_ = percent; }
  void setCharging(bool on) { charging_ = on; }
  const std::string& name() const { return name_; }
  bool heating() const { return heating_; }
  bool cleaning() const { return cleaning_; }
  int chamberTempF() const { return chamberF_; }
  int countdown() const { return countdown_; }
  int activeProfile() const { return activeProfile_; }
  const Profile& profile(int number) const { return profiles_.at(number - 1); }
  int totalHeatingCycles() const { return cycles_; }
  // Whether this link's first time frame came (the status stream runs from then on).
  bool reportedOnLink() const { return reportedOnLink_; }

 private:
  Result<std::vector<rig::Bytes>> handle(const rig::Bytes& f);
  std::vector<rig::Bytes> timeSync();
  std::vector<rig::Bytes> control(const rig::Bytes& f);
  void storeCurvePoints(int profile, std::size_t first, const rig::Bytes& f);
  void rename(std::size_t first, std::size_t count, const rig::Bytes& f);
  void startSession();
  void endSession();
  int targetF() const;

  rig::Bytes profileTemp(int p) const;
  rig::Bytes profileMode(int p) const;
  rig::Bytes profileHold(int p) const;
  rig::Bytes curveReport(int p, bool firstHalf) const;

  std::array<Profile, 5> profiles_;
  int activeProfile_ = 1;
  int lightMode_ = 26;
  int autoOffMinutes_ = 15;
  int unitCode_ = rig::UNIT_CODE_F;
  bool heating_ = false;
  bool cleaning_ = false;
  bool haptics_ = true;
  int extensions_ = 0;
  int brightness_ = 100;
  int offsetF_ = 0;
  int battery_;
  bool charging_;
  int chamberF_ = 72;
  int countdown_ = 0;
  int sessionSecs_ = 0;
  int msCarry_ = 0;
  std::string serial_;
  std::string name_;
  std::array<std::uint8_t, 29> nameBytes_{};
  bool reportedOnLink_ = false;
  // Lifetime statistics.
  int cycles_ = 128;
  int mostInADay_ = 9;
  int chargeCycles_ = 14;
  std::int64_t totalSecs_ = 7'260;
};

}  // namespace trovik::rigsim
