#include "core/redact.h"

#include <gtest/gtest.h>

namespace trovik {
namespace {

struct Case {
  const char* line;
  const char* written;
};

class RedactSecrets : public ::testing::TestWithParam<Case> {};

TEST_P(RedactSecrets, TakesOutEverySecretShapeAndKeepsTheRest) {
  EXPECT_EQ(redactSecrets(GetParam().line), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RedactSecrets,
    ::testing::Values(
        // Lines without secrets pass unchanged.
        Case{"[BLE] could not read firmware version", "[BLE] could not read firmware version"},
        Case{"community sync failed: Network error (status 503)",
             "community sync failed: Network error (status 503)"},
        Case{"backend: realtime connection lost", "backend: realtime connection lost"},
        Case{"local server: could not bind 127.0.0.1:8787: Address in use",
             "local server: could not bind 127.0.0.1:8787: Address in use"},
        Case{"Home Assistant: the broker refused the user name or password",
             "Home Assistant: the broker refused the user name or password"},
        // Bearer tokens, in any letter case.
        Case{"GET /rest/v1/devices Authorization: Bearer abc.DEF-123_x/y+z=",
             "GET /rest/v1/devices Authorization: Bearer [redacted]"},
        Case{"authorization: bearer 0123456789abcdef", "authorization: bearer [redacted]"},
        // JSON Web Tokens on their own.
        Case{"session eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjMifQ.c2lnbmF0dXJl stored",
             "session [redacted] stored"},
        // Remote keys and local API tokens.
        Case{"remote: key trv_AbCdEfGhJkMnPqRsTuVwXyZ23456789abc refused",
             "remote: key trv_[redacted] refused"},
        Case{"local token ltv_Zx81kQpw02LmNb6 written", "local token ltv_[redacted] written"},
        // Recovery codes, grouped (either case) or compact (the account's password).
        Case{"sign in with 7KQ2M-XW9PD-4RTZE-HN3VB failed", "sign in with [redacted] failed"},
        Case{"code 7kq2m-xw9pd-4rtze-hn3vb", "code [redacted]"},
        Case{"password 7KQ2MXW9PD4RTZEHN3VB", "password [redacted]"},
        // Fields that hold secrets keep their name, lose their value.
        Case{R"({"refresh_token":"v1.MjAyNi0xMi0xOA","expires_in":3600})",
             R"({"refresh_token":"[redacted]","expires_in":3600})"},
        Case{R"(POST /command {"token":"abcdef123456","action":"stop_heat"})",
             R"(POST /command {"token":"[redacted]","action":"stop_heat"})"},
        Case{"mqtt connect user=homeassistant password=hunter2hunter2",
             "mqtt connect user=homeassistant password=[redacted]"},
        Case{"grant_type=refresh_token&refresh_token=r3fr35h&x=1",
             "grant_type=refresh_token&refresh_token=[redacted]&x=1"},
        Case{"apikey: sb_publishable_xyz", "apikey: [redacted]"},
        // Several in one line.
        Case{"Bearer t0k3n and trv_abc123DEF456 and ltv_q1w2e3r4",
             "Bearer [redacted] and trv_[redacted] and ltv_[redacted]"}));

TEST(RedactSecrets, TakesOutKnownValuesWhateverTheirShape) {
  const std::vector<std::string> known{"hunter2-broker-pw", "abc", ""};
  EXPECT_EQ(redactSecrets("connecting with hunter2-broker-pw (abc)", known),
            "connecting with [redacted] (abc)");
}

}  // namespace
}  // namespace trovik
