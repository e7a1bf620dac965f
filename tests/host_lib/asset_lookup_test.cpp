/*
 * Checks how a request path becomes a key of the page's file table and which content type that key
 * is served with. The lookup asks the table through a predicate, so a fixed set of keys stands in
 * for real files, and a predicate that knows no key covers the empty table.
 */
#include "host/lib/asset_lookup.h"

#include <gtest/gtest.h>

#include <set>

namespace trovik::host {
namespace {

const std::set<std::string> FILES{"/index.html", "/assets/index.js", "/assets/index.css",
                                  "/about.html", "/docs/index.html", "/avatar.svg"};

bool inTable(const std::string& key) {
  return FILES.count(key) != 0;
}

TEST(AssetLookup, FindsThePathThenHtmlThenFolderIndexThenTheApp) {
  // The earliest step that hits wins. "/about" is no key itself, so "/about.html" answers; "/docs"
  // also misses "/docs.html", so "/docs/index.html" does.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index.js", "/assets/index.js"},
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/social", "/index.html"},  // any path without a file shows the single-page app
      {"/social/friends", "/index.html"},
      {"//avatar.svg", "/avatar.svg"},
      {"/../index.html", "/index.html"},  // climbing out matches nothing but the fallback
      {"/assets/../../secret", "/index.html"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(resolveAsset(path, inTable), expected) << path;
  }
}

TEST(AssetLookup, NothingAnswersWhenTheTableHasNoIndex) {
  // The fallback is looked up like the rest: without "/index.html" in the table the result is
  // nullopt, not a key that nothing can serve.
  const auto empty = [](const std::string&) { return false; };
  EXPECT_EQ(resolveAsset("/social", empty), std::nullopt);
}

TEST(AssetLookup, ContentTypeFollowsTheExtension) {
  // The extension is matched without regard to case, as "mono.WOFF" shows, and a name without one
  // gets the generic binary type.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index.js", "text/javascript; charset=utf-8"},
      {"/assets/index.css", "text/css; charset=utf-8"},
      {"/assets/inter-latin-wght-normal.woff2", "font/woff2"},
      {"/assets/mono.WOFF", "font/woff"},
      {"/avatar.svg", "image/svg+xml"},
      {"/picture.png", "image/png"},
      {"/assets/skeleton.webm", "video/webm"},
      {"/data.json", "application/json"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/readme", "application/octet-stream"},  // a dot in a folder is no extension
  };
  for (const auto& [key, expected] : cases) EXPECT_EQ(contentTypeFor(key), expected) << key;
}

}  // namespace
}  // namespace trovik::host
