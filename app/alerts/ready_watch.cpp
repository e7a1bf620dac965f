/*
 * Compares each rig update with flags kept from the one before, to notice sessions and charges
 * starting and to report their outcome once. The old flags are read before the new values replace
 * them, so check() needs every update, in order.
 */
#include "app/alerts/ready_watch.h"

#include <algorithm>
#include <cstdlib>

#include "rig/conversions.h"

namespace trovik::app {

ReadyNotice ReadyWatch::check(const rig::RigState& state) {
  if (!state.connected || state.connectionId != connectionId_) {
    // A new link starts from what it first reports: a session or charge already going on
    // then began out of sight.
    connectionId_ = state.connected ? state.connectionId : -1;
    heatingSeen_ = state.connected && state.heating;
    chargingSeen_ = state.connected && state.charging;
    sessionArmed_ = false;
    // A battery already full on connecting counts as told, so plugging in at 100 gives no notice.
    chargedShown_ = state.connected && state.battery >= 100;
    return {};
  }
  ReadyNotice notice;
  if (state.heating && !heatingSeen_) sessionArmed_ = true;
  if (!state.heating) sessionArmed_ = false;
  heatingSeen_ = state.heating;
  // Within the rig's limits, a target of 400 with an offset of 10 becomes 410, and readings from
  // 405 to 415 count as ready.
  const int target =
      std::clamp(state.targetTemp + state.tempOffset, rig::MIN_TEMP_F, rig::MAX_TEMP_F);
  if (sessionArmed_ && state.targetTemp > 0 &&
      std::abs(state.temperature - target) <= READY_TOLERANCE_F) {
    sessionArmed_ = false;
    notice.readyAtF = target;
  }
  if (state.charging && !chargingSeen_ && state.battery < 100) chargedShown_ = false;
  // The previous flag matters when one update both reaches 100 and reports charging as over.
  const bool full = state.battery >= 100 && (state.charging || chargingSeen_);
  if (full && !chargedShown_) {
    chargedShown_ = true;
    notice.charged = true;
  }
  chargingSeen_ = state.charging;
  return notice;
}

}  // namespace trovik::app
