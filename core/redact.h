#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace trovik {

// What stands in for a secret taken out of a line.
inline constexpr std::string_view REDACTED = "[redacted]";

// The line with the shapes of this program's secrets taken out: bearer tokens, JSON Web
// Tokens, remote keys ("trv_…"), local API tokens ("ltv_…"), recovery codes (grouped or
// compact), and the values of token, password, secret and key fields. Run where lines are
// written, so a caller that forgot to leave a secret out does not leak it.
std::string redactSecrets(std::string_view line);

// The same, and every occurrence of each of `known` (exact secret values, ignored when
// shorter than 6 characters) replaced too.
std::string redactSecrets(std::string_view line, const std::vector<std::string>& known);

}  // namespace trovik
