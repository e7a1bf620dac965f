#pragma once

#include <string>
#include <string_view>

#include "community/backend.h"

namespace trovik::community {

// The one line of text that shows a community failure: message, details (when they say
// something else) and hint joined by " — ", then the code in brackets.
std::string describeError(const BackendError& error);
// A failure that already is a text stays as it is.
std::string describeError(std::string_view text);

}  // namespace trovik::community
