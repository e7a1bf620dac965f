#pragma once

#include <cstdint>

#include "core/host_commands.h"

namespace trovik::community {

// A counter as an answer holds it: a whole number, or a number with a fraction cut toward
// zero. Anything else reads as 0: a missing member, text, a float outside the 64-bit range
// (converting one is undefined behaviour) and a whole number above it.
std::int64_t counterValue(const Json& value);
// The counter at `key` of an object; 0 when `object` is not one or has no such member.
std::int64_t counterAt(const Json& object, const char* key);

}  // namespace trovik::community
