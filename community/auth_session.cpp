/*
 * Converts service answers and stored text into users and sessions, and a session into the text to
 * store. Fields are read leniently by text and seconds; the callers then refuse a result that
 * lacks a token or a user id. Expiry is kept in whole seconds since the epoch, while the clock
 * gives milliseconds.
 */
#include "community/auth_session.h"

#include <cmath>

namespace trovik::community {

namespace {

// A value of another type counts as missing; both give empty text, which callers check where the
// field is required.
std::string text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Seconds beyond this are no expiry a service gives; refusing them keeps the conversion and
// the addition to the current time within range whatever number an answer holds.
constexpr double MAX_SECONDS = 1e12;

std::optional<std::int64_t> seconds(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  // The negated test also refuses NaN, which a plain "greater than" would let through.
  if (!(std::abs(value) <= MAX_SECONDS)) return std::nullopt;
  return static_cast<std::int64_t>(value);
}

std::optional<AuthUser> userOf(const Json& object) {
  if (!object.is_object() || text(object, "id").empty()) return std::nullopt;
  return AuthUser{text(object, "id"), text(object, "email")};
}

}  // namespace

std::optional<AuthUser> userFromAnswer(const Json& answer) {
  if (!answer.is_object()) return std::nullopt;
  // A "user" key decides alone: if its value is null or has no id, the outer object is not tried.
  if (const auto it = answer.find("user"); it != answer.end()) return userOf(*it);
  return userOf(answer);
}

std::optional<AuthSession> sessionFromAnswer(const Json& answer, std::int64_t nowMs) {
  if (!answer.is_object()) return std::nullopt;
  AuthSession session;
  session.accessToken = text(answer, "access_token");
  session.refreshToken = text(answer, "refresh_token");
  const auto user = userFromAnswer(answer);
  if (session.accessToken.empty() || session.refreshToken.empty() || !user) return std::nullopt;
  session.user = *user;
  // The relative lifetime is preferred because it is counted from this device's clock, which later
  // judges the expiry. With nowMs 1700000000500 and expires_in 3600, expiresAt is 1700003600.
  if (const auto in = seconds(answer, "expires_in")) {
    session.expiresAt = nowMs / 1000 + *in;
  } else if (const auto at = seconds(answer, "expires_at")) {
    session.expiresAt = *at;
  } else {
    return std::nullopt;
  }
  return session;
}

std::string storedSession(const AuthSession& session) {
  Json record = {{"access_token", session.accessToken},
                 {"refresh_token", session.refreshToken},
                 {"expires_at", session.expiresAt},
                 {"user_id", session.user.id},
                 {"email", session.user.email}};
  return record.dump();
}

std::optional<AuthSession> sessionFromStored(const std::string& stored) {
  const Json record = Json::parse(stored, nullptr, false);
  if (!record.is_object()) return std::nullopt;
  // A missing expiry becomes 0, long past, so the session is kept and becomes due for a refresh.
  AuthSession session{text(record, "access_token"), text(record, "refresh_token"),
                      seconds(record, "expires_at").value_or(0),
                      AuthUser{text(record, "user_id"), text(record, "email")}};
  if (session.accessToken.empty() || session.refreshToken.empty() || session.user.id.empty())
    return std::nullopt;
  return session;
}

}  // namespace trovik::community
