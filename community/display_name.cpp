/*
 * Checks a wanted display name, stores it as the user's row in name_requests and reads that row
 * back. requestDisplayName validates first, then writes, then returns what loadNameRequest finds,
 * so its result reflects the stored row and not the input. Both need a signed-in user, but only
 * requestDisplayName treats the lack of one as an error.
 */
#include "community/display_name.h"

#include "community/accounts.h"

namespace trovik::community {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\n\r\f\v");
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\n\r\f\v");
  return text.substr(first, last - first + 1);
}

std::string member(const Json& row, const char* name) {
  auto it = row.find(name);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}

bool allowed(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '.' || c == '_' || c == '-';
}

}  // namespace

// Returns the problem to show, or none when the name is fine. Outer whitespace is ignored: " Al "
// counts as 2 characters and is too short.
std::optional<std::string> validateDisplayName(const std::string& text) {
  const std::string name = trimmed(text);
  // Counted in characters: any byte outside ASCII fails the next test anyway.
  std::size_t characters = 0;
  // Skips UTF-8 continuation bytes: "Zoé" is 4 bytes but 3 characters, so it passes the length
  // check and gets the message about letters instead.
  for (unsigned char c : name) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  if (characters < 3 || characters > DISPLAY_NAME_MAX) return "3 to 20 characters.";
  for (char c : name)
    if (!allowed(c)) return "Letters, numbers, spaces and . _ - only.";
  if (name.find("  ") != std::string::npos) return "No double spaces.";
  return std::nullopt;
}

Task<BackendResult<std::optional<NameRequest>>> loadNameRequest(Backend& backend) {
  using Answer = BackendResult<std::optional<NameRequest>>;
  BackendResult<std::optional<AuthUser>> user = co_await backend.currentUser();
  if (!user.ok()) co_return fail(user.error());
  // No user is a normal outcome here: the result is none and no query is made.
  if (!user->has_value()) co_return Answer(std::nullopt);
  TableQuery q =
      select("name_requests", "requested_name, status, reject_reason, created_at, reviewed_at")
          .eq("user_id", (*user)->id)
          .maybeSingle();
  BackendResult<Json> row = co_await backend.query(std::move(q));
  if (!row.ok()) co_return fail(row.error());
  // maybeSingle() answers null when the user has no row, which also reads as none.
  if (!row->is_object()) co_return Answer(std::nullopt);
  const std::string name = member(*row, "requested_name");
  // A row without a usable name is an error, whereas the other members just become empty when
  // missing or not text.
  if (name.empty()) co_return fail(textError("The name request came back unreadable."));
  co_return Answer(NameRequest{name, member(*row, "status"), member(*row, "reject_reason"),
                               member(*row, "created_at"), member(*row, "reviewed_at")});
}

Task<BackendResult<NameRequest>> requestDisplayName(Backend& backend, std::string text) {
  // Runs before any backend call, so a bad name costs no request.
  if (std::optional<std::string> problem = validateDisplayName(text))
    co_return fail(textError(*problem));
  BackendResult<std::optional<AuthUser>> user = co_await backend.currentUser();
  if (!user.ok()) co_return fail(user.error());
  if (!user->has_value()) co_return fail(textError("Not signed in."));
  Json row = Json::object();
  row["user_id"] = (*user)->id;
  // Trimmed again because validateDisplayName only judges the trimmed form and does not return it.
  row["requested_name"] = trimmed(text);
  row["status"] = "pending";
  // The conflict column is user_id, so a new request takes the place of the user's earlier one and
  // is pending again.
  TableQuery write = upsert("name_requests", std::move(row), "user_id");
  BackendResult<Json> written = co_await backend.query(std::move(write));
  if (!written.ok()) co_return fail(written.error());
  BackendResult<std::optional<NameRequest>> back = co_await loadNameRequest(backend);
  if (!back.ok()) co_return fail(back.error());
  // None can also mean that the session ended between the write and this read.
  if (!back->has_value()) co_return fail(textError("Request saved but didn't load back."));
  co_return std::move(**back);
}

// An empty reject reason or review time becomes null, while the other members stay strings even
// when empty.
Json toJson(const NameRequest& request) {
  Json j = Json::object();
  j["requestedName"] = request.requestedName;
  j["status"] = request.status;
  j["rejectReason"] = request.rejectReason.empty() ? Json(nullptr) : Json(request.rejectReason);
  j["createdAt"] = request.createdAt;
  j["reviewedAt"] = request.reviewedAt.empty() ? Json(nullptr) : Json(request.reviewedAt);
  return j;
}

}  // namespace trovik::community
