#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace trovik::ble {

// Reads a UUID given as text (surrounding white space removed): hyphenated
// "0000fee7-0000-1000-8000-00805f9b34fb", 32 plain hex digits, either of them in braces, or
// with a "urn:uuid:" prefix; any letter case. Yields the lower-case hyphenated form, or the
// reason the text is no UUID.
Result<std::string> parseUuid(std::string_view text);

}  // namespace trovik::ble
