#pragma once

#include <string>
#include <string_view>

#include "community/backend.h"
#include "community/backend_settings.h"
#include "core/http_transport.h"

namespace trovik::community {

// The project root without a trailing "/", so paths join with one slash.
std::string rootUrl(const BackendSettings& settings);

// apikey and Authorization, which every REST, auth and function call carries: the bearer is
// the user's access token when signed in, else the anonymous key.
HttpHeaders projectHeaders(const BackendSettings& settings, const std::string& bearer);

// Whether secrets or code may travel to this address: https anywhere, plain http (and so ws)
// only on this computer (localhost, 127.0.0.0/8, [::1]). Elsewhere the backend's tokens and
// recovery code, or an update, would cross the network in clear.
bool isHttpsOrLoopbackUrl(std::string_view baseUrl);

// The value of a header (names compared without case), or "" when absent.
std::string headerValue(const HttpHeaders& headers, std::string_view name);

}  // namespace trovik::community
