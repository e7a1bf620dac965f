/*
 * Helpers for building backend requests, reading response headers and deciding whether an address
 * may be used at all.
 */
#include "community/backend_http.h"

#include <algorithm>
#include <cctype>

namespace trovik::community {

std::string rootUrl(const BackendSettings& settings) {
  std::string url = settings.baseUrl;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The digits-and-dots test keeps out names that merely begin like a loopback address, such as
// 127.example.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]") return true;
  if (host.rfind("127.", 0) != 0) return false;
  return std::all_of(host.begin(), host.end(),
                     [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

bool isHttpsOrLoopbackUrl(std::string_view baseUrl) {
  const std::string url = lowered(baseUrl);
  if (url.rfind("https://", 0) == 0) return true;
  if (url.rfind("http://", 0) != 0) return false;
  std::string authority = url.substr(7, url.find_first_of("/?#", 7) - 7);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority;
  if (!host.empty() && host.front() == '[') {
    // A bracketed IPv6 host has colons of its own, so it is cut after "]" and not at the first
    // colon.
    host = host.substr(0, host.find(']') == std::string::npos ? host.size() : host.find(']') + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return isLoopbackHost(host);
}

HttpHeaders projectHeaders(const BackendSettings& settings, const std::string& bearer) {
  return {{"apikey", settings.anonKey}, {"Authorization", "Bearer " + bearer}};
}

// The four-iterator comparison also requires equal lengths; of repeated headers the first wins.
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
