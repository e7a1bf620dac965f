#include "app/controller/rig_command_context.h"

#include <algorithm>

namespace trovik::app {

// The temperature control offers 300–650 °F; the command set passes it the same way.
Task<bool> RigCommandContext::setTemperature(int tempF) {
  return rig_.setTemperature(std::clamp(tempF, 300, 650));
}

}  // namespace trovik::app
