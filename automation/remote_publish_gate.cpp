/*
 * Reduces a snapshot to a comparable string and holds back a publication while that string is
 * unchanged and recent.
 */
#include "automation/remote_publish_gate.h"

#include <cmath>

namespace trovik::automation {

std::string remoteStateKey(const Json& s) {
  const auto get = [&](const char* name) {
    auto it = s.find(name);
    return it == s.end() ? Json(nullptr) : *it;
  };
  const Json t = get("temperature");
  // Halves round up: 349 gives floor(175) * 2 = 350 and 351 gives floor(176) * 2 = 352.
  const double even = t.is_number() ? std::floor(t.get<double>() / 2 + 0.5) * 2 : 0;
  Json key = Json::array({get("connected"), get("heating"), even, get("target_temp"),
                          get("profile"), get("mode"), get("light_mode"), get("brightness"),
                          get("haptic"), get("auto_off"), get("stealth")});
  if (std::floor(even) == even) key[2] = static_cast<std::int64_t>(even);
  return key.dump();
}

bool RemotePublishGate::due(const std::string& key, std::int64_t nowMs, bool forced) {
  // A held-back call leaves lastAt_ alone, so repeated calls can't postpone the refresh.
  if (!forced && published_ && key == lastKey_ && nowMs - lastAt_ < REFRESH_MS) return false;
  lastKey_ = key;
  lastAt_ = nowMs;
  published_ = true;
  return true;
}

}  // namespace trovik::automation
