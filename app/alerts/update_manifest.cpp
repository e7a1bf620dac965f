/*
 * Turns a release manifest's text into an update offer, or into nothing when a check fails. Both
 * kinds of offer first pass through newerManifest(), which parses the text and compares versions,
 * then read their own section of the manifest and build the result with offerOf().
 */
#include "app/alerts/update_manifest.h"

#include "app/alerts/update_version.h"
#include "community/backend_http.h"

namespace trovik::app {
namespace {

// A non-object, a missing key and a value of another type all give nullopt, so callers can pass
// any part of an unchecked manifest without risking an exception.
std::optional<std::string> textAt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The parsed manifest when it names a version newer than `running`.
std::optional<Json> newerManifest(std::string_view text, std::string_view running) {
  // With exceptions off, malformed text parses to a discarded value, which is no object, so the
  // version lookup finds nothing.
  Json manifest = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  const auto version = textAt(manifest, "version");
  if (!version || !isNewerVersion(*version, running)) return std::nullopt;
  return manifest;
}

// Dereferences the version unchecked, so the manifest must come from newerManifest().
UpdateOffer offerOf(const Json& manifest, std::string address, bool manual) {
  return {*textAt(manifest, "version"), textAt(manifest, "notes").value_or(""), std::move(address),
          manual};
}

}  // namespace

Json offerToJson(const UpdateOffer& offer) {
  return {{"versionName", offer.versionName},
          {"changelog", offer.changelog},
          {"downloadAddress", offer.downloadAddress},
          {"manual", offer.manual}};
}

std::optional<UpdateOffer> manualOffer(std::string_view manifestText, std::string_view running) {
  const auto manifest = newerManifest(manifestText, running);
  // The key must be known to exist before the lookup below, because indexing a const Json with a
  // missing key is undefined.
  if (!manifest || !manifest->contains("linux")) return std::nullopt;
  const auto url = textAt((*manifest)["linux"], "url");
  // The browser gets only what the in-place path would download: https, or plain http from
  // this computer. A manifest is not signed, so it must not send the user anywhere in clear.
  if (!url || !community::isHttpsOrLoopbackUrl(*url)) return std::nullopt;
  return offerOf(*manifest, *url, true);
}

std::optional<InPlaceOffer> inPlaceOffer(std::string_view manifestText, std::string_view platform,
                                         std::string_view running) {
  const auto manifest = newerManifest(manifestText, running);
  if (!manifest || !manifest->contains("platforms")) return std::nullopt;
  const Json& platforms = (*manifest)["platforms"];
  if (!platforms.is_object() || !platforms.contains(platform)) return std::nullopt;
  const Json& entry = platforms[std::string(platform)];
  const auto url = textAt(entry, "url");
  const auto signature = textAt(entry, "signature");
  // Both texts are required: an entry without a signature gives no offer at all.
  if (!url || !signature) return std::nullopt;
  // The offer, which is what the page sees, carries only the marker that installUpdate() compares;
  // the real address travels in the package.
  UpdateOffer offer = offerOf(*manifest, IN_PLACE_DOWNLOAD, false);
  UpdatePackage package{*url, *signature, offer.versionName};
  return InPlaceOffer{std::move(offer), std::move(package)};
}

}  // namespace trovik::app
