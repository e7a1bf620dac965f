// Sessions read from the service's answers: the expiry from expires_in on our clock, or
// expires_at, and no session from an answer whose expiry is no real time.
#include "community/auth_session.h"

#include <gtest/gtest.h>

#include <optional>

namespace trovik::community {
namespace {

constexpr std::int64_t NOW_MS = 1'700'000'000'000;

Json answerWith(const char* expiry) {
  Json answer = Json::parse(std::string(R"({"access_token":"a","refresh_token":"r",)") + expiry +
                            R"(,"user":{"id":"u1","email":"u@x.y"}})");
  return answer;
}

struct ExpiryCase {
  const char* expiry;
  std::optional<std::int64_t> expiresAt;
};

TEST(AuthSessionFromAnswer, ExpiryIsReadOnlyWhenItIsARealTime) {
  const ExpiryCase cases[] = {
      {R"("expires_in":3600)", NOW_MS / 1000 + 3600},
      {R"("expires_in":3600.9)", NOW_MS / 1000 + 3600},
      {R"("expires_in":3600,"expires_at":5)", NOW_MS / 1000 + 3600},
      {R"("expires_at":1700003600)", 1700003600},
      {R"("expires_in":"3600")", std::nullopt},
      // Numbers no clock reaches: converting them to whole seconds would overflow.
      {R"("expires_in":1.7e300)", std::nullopt},
      {R"("expires_in":-1.7e300)", std::nullopt},
      {R"("expires_in":9223372036854775807)", std::nullopt},
      {R"("expires_in":1e300,"expires_at":1700003600)", 1700003600},
      {R"("expires_at":1e300)", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto session = sessionFromAnswer(answerWith(c.expiry), NOW_MS);
    EXPECT_EQ(session.has_value(), c.expiresAt.has_value()) << c.expiry;
    if (session && c.expiresAt) {
      EXPECT_EQ(session->expiresAt, *c.expiresAt) << c.expiry;
    }
  }
}

TEST(AuthSessionFromStored, AnExpiryNoClockReachesReadsAsNone) {
  const auto stored = sessionFromStored(
      R"({"access_token":"a","refresh_token":"r","expires_at":1e300,"user_id":"u1","email":""})");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->expiresAt, 0);
}

}  // namespace
}  // namespace trovik::community
