// What the backend sends comes from the network: any realtime message, error answer, session
// answer, table answer, profile row, friend list, friend's rig, leaderboard row, settings row,
// remote key or command row and counter must be read without overreads, exceptions or
// undefined behaviour; a session that was read must survive its stored form unchanged, and a table
// answer that was accepted has the shape its query asked for.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/social/remote_pane_rows.h"
#include "community/app_settings_row.h"
#include "community/auth_session.h"
#include "community/backend_error.h"
#include "community/counter.h"
#include "community/friends.h"
#include "community/leaderboard.h"
#include "community/realtime_messages.h"
#include "community/rest_request.h"
#include "community/social_identity.h"

namespace {

using namespace trovik;
using namespace trovik::community;

void check(bool condition) {
  if (!condition) std::abort();
}

void readSession(const std::string& text) {
  const Json answer = Json::parse(text, nullptr, false);
  if (answer.is_discarded()) return;
  (void)userFromAnswer(answer);
  const std::optional<AuthSession> session = sessionFromAnswer(answer, 1'700'000'000'000);
  if (!session) return;
  const std::optional<AuthSession> again = sessionFromStored(storedSession(*session));
  check(again.has_value() && *again == *session);
}

bool isRowList(const Json& rows) {
  if (!rows.is_array()) return false;
  for (const Json& row : rows)
    if (!row.is_object()) return false;
  return true;
}

// A 2xx table answer in each form a query may ask for, and the profile reader on what passed.
void readTable(const std::string& text, int status) {
  using Rows = TableQuery::Rows;
  for (const Rows rows : {Rows::Many, Rows::Single, Rows::MaybeSingle}) {
    TableQuery query = select("profiles", "*");
    query.rows = rows;
    const BackendResult<Json> answer = tableAnswer(query, HttpResponse{status, {}, text});
    if (!answer.ok() || answer->is_null()) continue;
    check(rows == Rows::Many ? isRowList(*answer) : answer->is_object());
    const Json code = answer->is_object() ? answer->value("friend_code", Json()) : Json();
    const BackendResult<SocialIdentity> identity = identityFromProfile(*answer, code);
    if (identity.ok()) (void)toJson(*identity);
  }
  const Json any = Json::parse(text, nullptr, false);
  if (!any.is_discarded()) (void)identityFromProfile(any, any);
}

// The rows of the lists and the settings row, read and turned into what the page draws.
void readRows(const std::string& text) {
  const Json answer = Json::parse(text, nullptr, false);
  if (answer.is_discarded()) return;
  if (const auto lists = friendListsFromRows(answer); lists.ok()) (void)toJson(*lists).dump();
  if (const auto rigs = friendRigsFromRows(answer); rigs.ok())
    for (const FriendRigRow& rig : *rigs) check(std::abs(rig.totalCycles) < 9.3e18);
  if (const auto board = leaderboardFromRows(answer); board.ok())
    for (const LeaderboardEntry& entry : *board) (void)toJson(entry).dump();
  if (const auto row = appSettingsRowFromJson(answer); row.ok() && row->has_value())
    (void)appSettingsColumns(**row).dump();
  if (const auto rows = trovik::app::rowList(answer); rows.ok()) {
    for (const Json& row : *rows) {
      (void)trovik::app::keyRow(row, 1'700'000'000'000).dump();
      (void)trovik::app::activityRow(row, 1'700'000'000'000).dump();
    }
  }
  (void)counterValue(answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the HTTP status of the error answer; the rest is the body.
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  (void)decodePhoenix(text);
  HttpResponse response;
  response.status = 400 + data[0] % 200;
  response.headers = {{"content-type", "application/json"}};
  response.body = text;
  const BackendError error = errorFromResponse(response);
  check(error.status == response.status);
  (void)isRejectedToken(error);
  (void)sessionFromStored(text);
  readSession(text);
  readTable(text, 200 + data[0] % 2);
  readRows(text);
  return 0;
}
