/*
 * Builds one populated record, shared by the JSON and patch tests, for finding a field that a
 * conversion forgets: a field left out keeps its initial value and the comparison fails. Tests
 * also count on exact values, such as connectionId 41, after which a link change must give 42.
 */
#pragma once

#include "rig/rig_state.h"

namespace trovik::rig {

// A record in which every field differs from initialState.
inline RigState everyFieldChanged() {
  RigState s;
  s.connected = true;
  s.deviceType = DeviceType::SwitchGo;
  s.temperature = 455;
  s.targetTemp = 480;
  s.heating = true;
  s.countdown = 42;
  s.battery = 87;
  s.profile = 3;
  s.heatMode = HEAT_MODE_VALLEY;
  s.profileTemps = {{1, 480}, {2, 500}, {12, 700}};
  s.profileModes = {{1, HEAT_MODE_STEADY}, {3, HEAT_MODE_CUSTOM}};
  s.haptic = false;
  s.brightness = 40;
  s.autoShutOff = 0;
  s.charging = true;
  s.lightMode = 31;
  s.holdTime = 45;
  s.profileHoldTimes = {{3, 45}};
  s.customCurve = {{400, 0}, {450, 15}};
  s.profileCustomCurves = {{3, {{400, 0}, {450, 15}}}, {-1, {}}};
  s.a3ReceivedCount = 5;
  // Above the 32-bit limit of 2147483647, so a narrower counter could not bring it back.
  s.a9ReceivedCount = 5'000'000'000;
  s.stats = RigStats{480, 1200, 31, 250, HEAT_MODE_ASCENT, 40, 987654};
  s.sessionExtend = 2;
  s.sessionMaxReached = true;
  s.maxExtensions = 4;
  s.postConnectSyncing = true;
  s.rigUnit = TempUnit::C;
  s.tempOffset = -25;
  s.connectionId = 41;
  s.linkSerial = "SN-0042";
  s.linkName = "Rig \"Ω\"";
  s.linkA3 = 7;
  s.linkFirmware = "SW2-261202-A";
  return s;
}

}  // namespace trovik::rig
