/*
 * Turns backend answers into the JSON rows the page draws. rowList passes or refuses a whole
 * answer, and keyRow and activityRow then build one display row from one object. Both read members
 * so that a missing, null or oddly typed one becomes an empty string, a null or a stock phrase.
 * The time comes in as an argument and nothing is kept between calls.
 */
#include "app/social/remote_pane_rows.h"

#include "automation/activity.h"
#include "automation/remote_service.h"
#include "community/backend_error.h"
#include "community/relative_age.h"

namespace trovik::app {
namespace {

// Missing and null both give "", and a value that is not a string comes out as its JSON text, so 7
// gives "7".
std::string text(const Json& row, const char* member) {
  auto it = row.find(member);
  if (it == row.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}

// An unknown status, or the "" that text() gives for a missing one, reads as "Waiting".
std::string statusLabel(const std::string& status) {
  if (status == "running") return "Running";
  if (status == "done") return "Done";
  if (status == "failed") return "Refused";
  if (status == "expired") return "Missed";
  return "Waiting";
}

}  // namespace

Json keyRow(const Json& key, std::int64_t nowMs) {
  const std::string scope = text(key, "scope");
  const automation::RemoteKeyScope* known = automation::findRemoteKeyScope(scope);
  const Json lastUsed = key.value("last_used_at", Json());
  std::string usage = "never used";
  // A date that yields no age still counts as use, hence "used recently"; "never used" is kept for
  // null.
  if (!lastUsed.is_null())
    usage = "used " + community::relativeAge(lastUsed, nowMs).value_or("recently");
  Json row = Json::object();
  row["id"] = key.value("id", Json());
  row["name"] = text(key, "name");
  row["scope"] = scope;
  // A scope without a known entry is shown under its raw name.
  row["scopeLabel"] = known ? std::string(known->label) : scope;
  row["hint"] = text(key, "key_hint");
  row["usage"] = usage;
  return row;
}

Json activityRow(const Json& command, std::int64_t nowMs) {
  const Json keyName = command.value("key_name", Json());
  const Json args = command.value("args", Json());
  const std::optional<std::string> age =
      community::relativeAge(command.value("created_at", Json()), nowMs);
  const std::string status = text(command, "status");
  const Json error = command.value("error", Json());
  Json row = Json::object();
  row["id"] = command.value("id", Json());
  row["source"] = keyName.is_string() ? keyName.get<std::string>() : "Deleted key";
  row["description"] = automation::describeActivity(text(command, "action"),
                                                    args.is_object() ? args : Json::object());
  row["age"] = age ? Json(*age) : Json();
  row["status"] = status;
  row["statusLabel"] = statusLabel(status);
  row["error"] = error.is_string() ? error : Json();
  return row;
}

// The pane draws rows, which are objects: a list holding anything else (or no list at all)
// is an answer it cannot read.
community::BackendResult<Json> rowList(community::BackendResult<Json> answer) {
  if (!answer.ok()) return answer;
  bool rows = answer->is_array();
  // An empty list passes. For a non-list, rows is already false and the && cannot turn it true
  // again.
  for (const Json& row : *answer) rows = rows && row.is_object();
  if (!rows) return fail(community::unreadableAnswerError(200));
  return answer;
}

}  // namespace trovik::app
