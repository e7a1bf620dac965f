/*
 * Builds the signed-in user's identity from a backend profile row and writes it out as JSON for
 * the page. Only a missing id or a friend code of the wrong type fails the conversion; other
 * columns fall back to a default.
 */
#include "community/social_identity.h"

#include "community/backend_error.h"

namespace trovik::community {
namespace {

// A missing, null or non-boolean column counts as false, so a setting is on only when the row says
// true.
bool flag(const Json& row, const char* column) {
  auto it = row.find(column);
  return it != row.end() && it->is_boolean() && it->get<bool>();
}

// Null becomes empty text; a number takes its JSON form, so 42 gives "42".
std::string text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return value.dump();
}

}  // namespace

BackendResult<SocialIdentity> identityFromProfile(const Json& row, const Json& friendCode) {
  // The order matters: the const row["id"] may be read only once the row is known to be an object
  // that has the key.
  if (!row.is_object() || !row.contains("id") || !row["id"].is_string() ||
      !(friendCode.is_string() || friendCode.is_null()))
    return fail(unreadableAnswerError(200));
  SocialIdentity id;
  id.userId = text(row.value("id", Json()));
  const Json name = row.value("display_name", Json());
  id.hasApprovedName = name.is_string();
  // Without a text name, an anon_number of 42 gives "Anonymous #42".
  id.displayName = id.hasApprovedName ? name.get<std::string>()
                                      : "Anonymous #" + text(row.value("anon_number", Json()));
  id.friendCode = text(friendCode);
  id.showOnGlobal = flag(row, "show_on_global");
  id.publishProfiles = flag(row, "publish_profiles");
  id.showDeviceNames = flag(row, "show_device_names");
  id.showProfileNames = flag(row, "show_profile_names");
  id.syncAppSettings = flag(row, "sync_app_settings");
  return id;
}

Json toJson(const SocialIdentity& identity) {
  Json j = Json::object();
  j["userId"] = identity.userId;
  j["displayName"] = identity.displayName;
  j["friendCode"] = identity.friendCode;
  j["showOnGlobal"] = identity.showOnGlobal;
  j["publishProfiles"] = identity.publishProfiles;
  j["showDeviceNames"] = identity.showDeviceNames;
  j["showProfileNames"] = identity.showProfileNames;
  j["syncAppSettings"] = identity.syncAppSettings;
  j["hasApprovedName"] = identity.hasApprovedName;
  return j;
}

}  // namespace trovik::community
