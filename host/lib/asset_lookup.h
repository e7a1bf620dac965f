#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which embedded file answers a request of the page, and with which content type.
namespace trovik::host {

// True when the table holds a file (not a folder) under the key.
using AssetExists = std::function<bool(const std::string& key)>;

// The key of the file that answers `path` (a URL path such as "/social" or "/"): the path
// itself, then path + ".html", then path + "/index.html", then "/index.html", so every path
// without a file of its own shows the single-page application. Keys begin with "/". None
// only when not even "/index.html" exists.
std::optional<std::string> resolveAsset(std::string_view path, const AssetExists& exists);

// The content type of a file by its extension; unknown extensions are binary.
std::string contentTypeFor(std::string_view key);

}  // namespace trovik::host
