#pragma once

#include <string>
#include <string_view>

namespace trovik::community {

// Lower-case hex SHA-256 of the text's UTF-8 bytes (64 digits).
std::string sha256Hex(std::string_view text);

}  // namespace trovik::community
