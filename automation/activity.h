#pragma once

#include <string>

#include "core/host_commands.h"

namespace trovik::automation {

// The phrase that names an executed command to the user ("set profile 3 to 420°F").
std::string describeActivity(const std::string& action, const Json& args);

}  // namespace trovik::automation
