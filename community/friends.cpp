/*
 * Carries the friend calls to the backend and turns their answers into results. Each call passes a
 * backend failure on as its own error, and the two list calls leave their rows to
 * friendListsFromRows and friendRigsFromRows. A typed friend code is normalised and checked before
 * it is sent, so a malformed one costs no call. The backend is held by reference across the wait
 * and must outlive the task.
 */
#include "community/friends.h"

#include <algorithm>

#include "community/accounts.h"
#include "community/profile_names.h"
#include "community/recovery_code.h"

namespace trovik::community {
namespace {

std::string member(const Json& row, const char* name) {
  auto it = row.find(name);
  return it != row.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

std::string normalizeFriendCode(const std::string& typed) {
  const auto first = typed.find_first_not_of(" \t\n\r\f\v");
  // Blank input gives an empty code, which friendCodeProblem then refuses by its length.
  if (first == std::string::npos) return "";
  const auto last = typed.find_last_not_of(" \t\n\r\f\v");
  std::string out = typed.substr(first, last - first + 1);
  // The explicit range leaves the bytes of multi-byte UTF-8 characters alone, whatever the locale:
  // " abcd2345 " becomes "ABCD2345".
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The alphabet is ASCII, so 8 bytes that are all symbols of it are 8 characters.
std::optional<std::string> friendCodeProblem(const std::string& typed) {
  const std::string code = normalizeFriendCode(typed);
  const bool symbols = std::all_of(code.begin(), code.end(), [](char c) {
    return RECOVERY_ALPHABET.find(c) != std::string_view::npos;
  });
  // The length test is what refuses an empty code, as std::all_of is true for an empty range.
  if (code.size() == FRIEND_CODE_LENGTH && symbols) return std::nullopt;
  return std::string(FRIEND_CODE_INVALID);
}

Task<BackendResult<FriendLists>> listFriends(Backend& backend) {
  Json none = Json::object();
  BackendResult<Json> rows = co_await backend.rpc("list_friends", std::move(none));
  if (!rows.ok()) co_return fail(rows.error());
  co_return friendListsFromRows(*rows);
}

Task<BackendResult<std::string>> requestFriend(Backend& backend, std::string code) {
  if (const std::optional<std::string> problem = friendCodeProblem(code))
    co_return fail(textError(*problem));
  Json params = Json::object();
  // The check above normalised only its own copy, so the code is normalised again to send exactly
  // the form that passed.
  params["p_code"] = normalizeFriendCode(code);
  BackendResult<Json> rows = co_await backend.rpc("request_friend", std::move(params));
  if (!rows.ok()) co_return fail(rows.error());
  // An empty or non-list answer becomes null here and ends as "Added", because the call itself
  // succeeded.
  const Json first = rows->is_array() && !rows->empty() ? (*rows)[0] : Json();
  // A code that matched nobody comes back as an answer, so that the backend can count it.
  if (first.is_object() && member(first, "status") == "not_found")
    co_return fail(textError(FRIEND_CODE_UNKNOWN));
  const std::string name = first.is_object() ? member(first, "name") : "";
  co_return name.empty() ? std::string("Added") : name;
}

// The user id is taken by value so that the coroutine owns it. Of the answer only success or
// failure counts.
Task<BackendResult<void>> acceptFriend(Backend& backend, std::string userId) {
  Json params = Json::object();
  params["p_requester"] = std::move(userId);
  BackendResult<Json> done = co_await backend.rpc("accept_friend", std::move(params));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<void>> unfriend(Backend& backend, std::string userId) {
  Json params = Json::object();
  params["p_other"] = std::move(userId);
  BackendResult<Json> done = co_await backend.rpc("unfriend", std::move(params));
  if (!done.ok()) co_return fail(done.error());
  co_return BackendResult<void>{};
}

Task<BackendResult<std::vector<FriendRigRow>>> listFriendDevices(Backend& backend) {
  Json none = Json::object();
  BackendResult<Json> rows = co_await backend.rpc("list_friend_devices", std::move(none));
  if (!rows.ok()) co_return fail(rows.error());
  co_return friendRigsFromRows(*rows);
}

}  // namespace trovik::community
