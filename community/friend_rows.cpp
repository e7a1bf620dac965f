// What list_friends and list_friend_devices answer, read into the friend lists and the friends'
// rigs; pure, so the backend-answer fuzz target reads them alone.
#include <cmath>

#include "community/friends.h"
#include "community/profile_names.h"

namespace trovik::community {
namespace {

// A missing or non-string field reads as empty, because get<std::string>() throws on other JSON
// types.
std::string member(const Json& row, const char* name) {
  auto it = row.find(name);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}

// A count as shown: 0 when missing, not a number or beyond what a 64-bit count holds, so that
// rounding it for the page stays defined.
double number(const Json& row, const char* name) {
  auto it = row.find(name);
  if (it == row.end() || !it->is_number()) return 0;
  const double v = it->get<double>();
  // NaN also becomes 0, since a comparison with it is false. The limit lies just under 2^63, about
  // 9.22e18.
  return std::abs(v) < 9.2e18 ? v : 0;
}

// Ends in a plain error so that a malformed answer can be told from an empty list, which is a
// valid one.
BackendError notAList(const char* what) {
  BackendError e;
  e.message = std::string("The ") + what + " answer is not a list.";
  return e;
}

}  // namespace

// Status and direction together choose the list. A row that fits none of the three pairs is
// dropped without an error, and each list keeps the order of the answer.
BackendResult<FriendLists> friendListsFromRows(const Json& rows) {
  if (!rows.is_array()) return fail(notAList("friends"));
  FriendLists lists;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    Friend entry{member(row, "other_id"), member(row, "name"), member(row, "status"),
                 member(row, "direction")};
    if (entry.id.empty()) continue;
    if (entry.status == "accepted" && entry.direction == "outgoing")
      lists.friends.push_back(std::move(entry));
    else if (entry.status == "pending" && entry.direction == "incoming")
      lists.incoming.push_back(std::move(entry));
    else if (entry.status == "pending" && entry.direction == "outgoing")
      lists.outgoing.push_back(std::move(entry));
  }
  return lists;
}

// A row without an owner id or a device id is skipped, while other unreadable fields stay empty or
// 0, so one bad row does not fail the whole list.
BackendResult<std::vector<FriendRigRow>> friendRigsFromRows(const Json& rows) {
  if (!rows.is_array()) return fail(notAList("friends' rigs"));
  std::vector<FriendRigRow> rigs;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    FriendRigRow rig;
    rig.ownerId = member(row, "owner_id");
    rig.deviceId = member(row, "device_id");
    if (rig.ownerId.empty() || rig.deviceId.empty()) continue;
    rig.ownerName = member(row, "owner_name");
    rig.deviceType = member(row, "device_type");
    rig.nickname = member(row, "nickname");
    rig.updatedAt = member(row, "updated_at");
    rig.totalCycles = number(row, "total_cycles");
    rig.totalSeconds = number(row, "total_seconds");
    // A missing or null field leaves profileNames unset. Anything else gives five entries, so a
    // value that is not an array reads as five slots without a name.
    if (auto names = row.find("profile_names"); names != row.end() && !names->is_null())
      rig.profileNames = normalizeProfileNames(*names);
    rig.shareCode = member(row, "share_code");
    rigs.push_back(std::move(rig));
  }
  return rigs;
}

Json toJson(const Friend& entry) {
  Json j = Json::object();
  j["id"] = entry.id;
  j["name"] = entry.name;
  j["status"] = entry.status;
  j["direction"] = entry.direction;
  return j;
}

// The three keys are written even for empty lists, as [] and not null, so a reader can loop over
// them without a check.
Json toJson(const FriendLists& lists) {
  const auto list = [](const std::vector<Friend>& entries) {
    Json out = Json::array();
    for (const Friend& f : entries) out.push_back(toJson(f));
    return out;
  };
  Json j = Json::object();
  j["friends"] = list(lists.friends);
  j["incoming"] = list(lists.incoming);
  j["outgoing"] = list(lists.outgoing);
  return j;
}

}  // namespace trovik::community
