#pragma once

#include <string>
#include <string_view>

namespace trovik::community {

// Percent-encodes a query-string name or value, or a path segment: everything but letters,
// digits and "-._~" and the REST grammar's own ",().:*" (which mean nothing to the URL), so
// no value can start another parameter or end the query.
std::string percentEncode(std::string_view text);

}  // namespace trovik::community
