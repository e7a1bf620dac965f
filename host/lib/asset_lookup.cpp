/*
 * Maps a URL path to the key of a stored file, and a key to its content type. The path is first
 * brought to one canonical form, then a short list of candidates is tried in order through the
 * caller's existence check, and the first hit wins. The code touches no files itself, so the
 * caller decides what counts as existing.
 */
#include "host/lib/asset_lookup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace trovik::host {
namespace {

// Normalises to a key with one leading "/" and no trailing "/" (the root stays "/").
std::string toKey(std::string_view path) {
  std::string key = "/";
  // For an empty path or one of slashes only, the search gives npos; the clamp to the size makes
  // substr return an empty text instead of throwing. "//a/b//" becomes "/a/b".
  key.append(path.substr(std::min(path.find_first_not_of('/'), path.size())));
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// A key that climbs out of the table (a ".." segment) matches nothing but the fallback.
bool climbs(const std::string& key) {
  // Only whole segments count: "/a/../b" and "/a/.." match, "/a..b" does not.
  return key == "/.." || key.find("/../") != std::string::npos ||
         (key.size() >= 3 && key.compare(key.size() - 3, 3, "/..") == 0);
}

}  // namespace

std::optional<std::string> resolveAsset(std::string_view path, const AssetExists& exists) {
  const std::string key = toKey(path);
  if (!climbs(key)) {
    // The root contributes an empty base, so its last candidate is "/index.html" and not
    // "//index.html".
    const std::string base = key == "/" ? std::string() : key;
    for (std::string candidate : {key, key + ".html", base + "/index.html"}) {
      if (candidate != "/" && exists(candidate)) return candidate;
    }
  }
  if (exists("/index.html")) return std::string("/index.html");
  return std::nullopt;
}

std::string contentTypeFor(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
  }};
  const std::size_t slash = key.rfind('/');
  const std::size_t dot = key.rfind('.');
  // A dot before the last slash belongs to a folder: "/v1.2/readme" has no extension and is served
  // as binary.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  std::string ext(key.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : types)
    if (e == ext) return std::string(type);
  return "application/octet-stream";
}

}  // namespace trovik::host
