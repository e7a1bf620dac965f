/*
 * Builds the authentication service's requests without sending them. authRequest sets the method,
 * URL and common headers, and withBody adds JSON for the calls that carry data. Sign-up, sign-in
 * and refresh pass the anonymous key through to the headers, while the user and logout requests
 * pass the caller's access token and have no body.
 */
#include "community/auth_requests.h"

#include "community/backend_http.h"
#include "core/host_commands.h"

namespace trovik::community {

namespace {

// The path is appended as it stands, so it must begin with a slash and bring its own query:
// "/user" ends as "/auth/v1/user" after the root URL.
HttpRequest authRequest(const BackendSettings& settings, std::string method,
                        const std::string& path, const std::string& bearer) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = rootUrl(settings) + "/auth/v1" + path;
  request.headers = projectHeaders(settings, bearer);
  request.headers.emplace_back("X-Supabase-Api-Version", "2024-01-01");
  return request;
}

// Appends the Content-Type header without looking for an earlier one, so use it once per request.
HttpRequest withBody(HttpRequest request, const Json& body) {
  request.headers.emplace_back("Content-Type", "application/json;charset=UTF-8");
  request.body = body.dump();
  return request;
}

}  // namespace

HttpRequest signUpRequest(const BackendSettings& settings, const std::string& email,
                          const std::string& password) {
  const Json body = {{"email", email}, {"password", password}, {"data", Json::object()}};
  return withBody(authRequest(settings, "POST", "/signup", settings.anonKey), body);
}

HttpRequest passwordGrantRequest(const BackendSettings& settings, const std::string& email,
                                 const std::string& password) {
  const Json body = {{"email", email}, {"password", password}};
  return withBody(authRequest(settings, "POST", "/token?grant_type=password", settings.anonKey),
                  body);
}

// Needs no access token, so it still works after that token has expired.
HttpRequest refreshGrantRequest(const BackendSettings& settings, const std::string& refreshToken) {
  const Json body = {{"refresh_token", refreshToken}};
  return withBody(
      authRequest(settings, "POST", "/token?grant_type=refresh_token", settings.anonKey), body);
}

HttpRequest userRequest(const BackendSettings& settings, const std::string& accessToken) {
  return authRequest(settings, "GET", "/user", accessToken);
}

HttpRequest logoutRequest(const BackendSettings& settings, const std::string& accessToken) {
  return authRequest(settings, "POST", "/logout?scope=local", accessToken);
}

}  // namespace trovik::community
