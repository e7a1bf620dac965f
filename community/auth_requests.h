#pragma once

#include <string>

#include "community/backend_settings.h"
#include "core/http_transport.h"

namespace trovik::community {

// The authentication service's requests. All carry X-Supabase-Api-Version 2024-01-01, which
// selects the {code, message} error body. Sign-up, sign-in and refresh go with the anonymous
// key as bearer; user and logout with the session's access token.
HttpRequest signUpRequest(const BackendSettings& settings, const std::string& email,
                          const std::string& password);
HttpRequest passwordGrantRequest(const BackendSettings& settings, const std::string& email,
                                 const std::string& password);
HttpRequest refreshGrantRequest(const BackendSettings& settings, const std::string& refreshToken);
HttpRequest userRequest(const BackendSettings& settings, const std::string& accessToken);
// Ends only this device's session: other devices signed in to the account stay signed in.
HttpRequest logoutRequest(const BackendSettings& settings, const std::string& accessToken);

}  // namespace trovik::community
