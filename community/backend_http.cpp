#include "community/backend_http.h"

#include <algorithm>
#include <cctype>

namespace trovik::community {

std::string rootUrl(const BackendSettings& settings) {
  std::string url = settings.baseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

HttpHeaders projectHeaders(const BackendSettings& settings, const std::string& bearer) {
  return {{"apikey", settings.anonKey}, {"Authorization", "Bearer " + bearer}};
}

std::string headerValue(const HttpHeaders& headers, std::string_view name) {
  const auto same = [&](const std::string& candidate) {
    return std::equal(candidate.begin(), candidate.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  };
  for (const auto& [key, value] : headers)
    if (same(key)) return value;
  return {};
}

}  // namespace trovik::community
