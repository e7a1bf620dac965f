#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace trovik::app {

// Applies Advanced Stealth to the connected rig: on every connection and every change of the
// setting it hands the setting to the rig service (which then keeps the light off around
// sessions), and it turns the rig's brightness to 0 when stealth goes on and back to the last
// brightness in use when it goes off. After connecting with stealth off nothing is sent.
class StealthApplier {
 public:
  static constexpr int DEFAULT_BRIGHTNESS = 100;

  struct Hooks {
    std::function<void(bool)> setStealthMode;
    std::function<void(int)> setBrightness;
  };

  explicit StealthApplier(Hooks hooks) : hooks_(std::move(hooks)) {}

  // The link's current identity and the setting; call on every change of either.
  void update(bool connected, std::int64_t connectionId, bool stealth);
  // A brightness the rig reported; the last one above 0 is the one to restore.
  void brightnessReported(int percent);

 private:
  void apply(bool stealth);

  Hooks hooks_;
  std::optional<std::int64_t> connection_;  // none while no rig is connected
  std::optional<bool> applied_;             // none until the first application of a link
  int lastBrightness_ = DEFAULT_BRIGHTNESS;
  int restoreBrightness_ = DEFAULT_BRIGHTNESS;
};

}  // namespace trovik::app
