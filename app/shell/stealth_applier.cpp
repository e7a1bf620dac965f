#include "app/shell/stealth_applier.h"

namespace trovik::app {

void StealthApplier::update(bool connected, std::int64_t connectionId, bool stealth) {
  if (!connected) {
    connection_.reset();
    return;
  }
  if (connection_ != connectionId) {
    connection_ = connectionId;
    applied_.reset();
    lastBrightness_ = restoreBrightness_ = DEFAULT_BRIGHTNESS;
  } else if (applied_ == stealth) {
    return;
  }
  apply(stealth);
}

void StealthApplier::brightnessReported(int percent) {
  if (percent > 0) lastBrightness_ = percent;
}

void StealthApplier::apply(bool stealth) {
  // A link starts as if stealth were off, so connecting with it off sends nothing.
  const bool changed = applied_.value_or(false) != stealth;
  applied_ = stealth;
  hooks_.setStealthMode(stealth);
  if (!changed) return;
  if (stealth) restoreBrightness_ = lastBrightness_;
  hooks_.setBrightness(stealth ? 0 : restoreBrightness_);
}

}  // namespace trovik::app
