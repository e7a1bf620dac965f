/*
 * Reads the rows of a board answer into ranked entries, supplies the display words for the known
 * windows, scopes and freshness values, and writes an entry out as JSON. Unreadable fields fall
 * back to empty text, 0 or false instead of failing the board. The rig summary is not stored in
 * the entry; toJson works it out from the device types each time.
 */
#include "community/leaderboard.h"

#include <array>
#include <utility>

namespace trovik::community {
namespace {

double number(const Json& row, const char* member) {
  auto it = row.find(member);
  if (it == row.end() || !it->is_number()) return 0;
  return it->get<double>();
}

std::string text(const Json& row, const char* member) {
  auto it = row.find(member);
  if (it == row.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

// Unknown and missing types take the "Switch 2" label too, whereas summarizeRigTypes leaves them
// out.
std::string rigLabel(std::string_view type) {
  return type == "switchgo" ? "Switch Go" : "Switch 2";
}

}  // namespace

bool isLeaderboardWindow(std::string_view window) {
  return window == "lifetime" || window == "monthly" || window == "weekly";
}

bool isLeaderboardScope(std::string_view scope) {
  return scope == "global" || scope == "friends";
}

std::string leaderboardWindowLabel(std::string_view window) {
  if (window == "lifetime") return "All time";
  if (window == "monthly") return "This month";
  if (window == "weekly") return "This week";
  return "";
}

std::string leaderboardScopeLabel(std::string_view scope) {
  if (scope == "global") return "Global";
  if (scope == "friends") return "Friends";
  return "";
}

// The empty result doubles as a validity test: leaderboardFromRows keeps a freshness value only if
// it has a label here, so a new label also widens what is accepted.
std::string freshnessLabel(std::string_view freshness) {
  if (freshness == "fresh") return "Synced in the last week";
  if (freshness == "aging") return "Last synced 1 to 4 weeks ago";
  if (freshness == "stale") return "Not synced in 30+ days";
  return "";
}

BackendResult<std::vector<LeaderboardEntry>> leaderboardFromRows(const Json& rows) {
  if (!rows.is_array()) {
    BackendError e;
    e.message = "The leaderboard answer is not a list.";
    return fail(std::move(e));
  }
  std::vector<LeaderboardEntry> entries;
  for (const Json& row : rows) {
    if (!row.is_object()) continue;
    LeaderboardEntry entry;
    entry.userId = text(row, "user_id");
    entry.name = text(row, "name");
    entry.cycles = number(row, "cycles");
    entry.seconds = number(row, "seconds");
    // value() yields null for a missing field, and the && then keeps row["is_me"] from being
    // reached; on a const object that operator needs the key to exist.
    entry.isMe = row.value("is_me", Json()).is_boolean() && row["is_me"].get<bool>();
    // Counts the entries accepted so far, so a skipped row leaves no gap: an object, a number and
    // an object give ranks 1 and 2. Equal counts still get different ranks.
    entry.rank = static_cast<int>(entries.size()) + 1;
    // Duplicates are kept on purpose of the count: summarizeRigTypes needs one element per rig.
    if (auto types = row.find("device_types"); types != row.end() && types->is_array())
      for (const Json& type : *types)
        if (type.is_string()) entry.deviceTypes.push_back(type.get<std::string>());
    if (auto rigs = row.find("devices"); rigs != row.end() && rigs->is_array())
      for (const Json& rig : *rigs) {
        if (!rig.is_object()) continue;
        const std::string type = text(rig, "type");
        entry.devices.push_back(
            {type, rigLabel(type), number(rig, "cycles"), number(rig, "seconds")});
      }
    const std::string freshness = text(row, "freshness");
    // Any other value leaves the field unset, which toJson writes as null.
    if (!freshnessLabel(freshness).empty()) entry.freshness = freshness;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::optional<std::string> summarizeRigTypes(const std::vector<std::string>& types) {
  const std::array<std::pair<const char*, const char*>, 2> known{
      {{"switch2", "Switch 2"}, {"switchgo", "Switch Go"}}};
  std::string out;
  // The order of known, not of the input, decides the order of the text: "switchgo", "switch2",
  // "switch2" gives "2× Switch 2 · Switch Go".
  for (const auto& [type, label] : known) {
    int count = 0;
    // Compares text and not pointers, since t is a std::string.
    for (const std::string& t : types) count += t == type ? 1 : 0;
    if (count == 0) continue;
    if (!out.empty()) out += " · ";
    // A single rig shows its label alone, without "1×".
    if (count > 1) out += std::to_string(count) + "× ";
    out += label;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

Json toJson(const LeaderboardEntry& entry) {
  Json j = Json::object();
  j["userId"] = entry.userId;
  j["name"] = entry.name;
  j["cycles"] = entry.cycles;
  j["seconds"] = entry.seconds;
  j["isMe"] = entry.isMe;
  j["rank"] = entry.rank;
  j["deviceTypes"] = entry.deviceTypes;
  Json devices = Json::array();
  for (const LeaderboardRig& rig : entry.devices) {
    Json d = Json::object();
    d["type"] = rig.type;
    d["label"] = rig.label;
    d["cycles"] = rig.cycles;
    d["seconds"] = rig.seconds;
    devices.push_back(std::move(d));
  }
  j["devices"] = std::move(devices);
  j["freshness"] = entry.freshness ? Json(*entry.freshness) : Json(nullptr);
  // Built from deviceTypes and not from devices; the two come from separate fields of the row and
  // may differ.
  const std::optional<std::string> summary = summarizeRigTypes(entry.deviceTypes);
  j["rigSummary"] = summary ? Json(*summary) : Json(nullptr);
  return j;
}

}  // namespace trovik::community
