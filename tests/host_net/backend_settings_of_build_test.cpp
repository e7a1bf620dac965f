/*
 * Checks how the backend settings built into the program combine with environment overrides, first
 * through the function that takes the values as arguments, then through the wrapper that reads the
 * process environment.
 */
#include "host/net/backend_settings_of_build.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace trovik::host::net {
namespace {

using community::BackendSettings;

TEST(BackendSettingsOfBuildTest, EnvironmentValuesReplaceTheBuildsWhenSetAndNotEmpty) {
  const BackendSettings build{"https://abc.supabase.co", "eyJ.build.key", "accounts.example"};
  struct Case {
    const char* url;
    const char* key;
    const char* domain;
    BackendSettings expected;
  };
  // Null and empty both keep the built value, and each field is decided by itself: with an empty
  // url, a null key and "mail.test", only the domain changes.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, build},
      {"", "", "", build},
      {"http://127.0.0.1:54321",
       nullptr,
       nullptr,
       {"http://127.0.0.1:54321", "eyJ.build.key", "accounts.example"}},
      {nullptr,
       "eyJ.local.key",
       "",
       {"https://abc.supabase.co", "eyJ.local.key", "accounts.example"}},
      {"", nullptr, "mail.test", {"https://abc.supabase.co", "eyJ.build.key", "mail.test"}},
      {"http://h:1", "k", "d", {"http://h:1", "k", "d"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveBackendSettings(build, c.url, c.key, c.domain), c.expected)
        << (c.url ? c.url : "-") << " " << (c.key ? c.key : "-") << " "
        << (c.domain ? c.domain : "-");
}

// The wrapper reads the three variables by these names.
TEST(BackendSettingsOfBuildTest, TheProcessEnvironmentOverridesTheBuild) {
  // The last argument, 1, replaces a value the variable may already have.
  setenv("TROVIK_BACKEND_URL", "http://127.0.0.1:54321", 1);
  setenv("TROVIK_BACKEND_ANON_KEY", "eyJ.local.key", 1);
  setenv("TROVIK_PSEUDO_MAIL_DOMAIN", "mail.test", 1);
  const BackendSettings settings = backendSettingsFromEnvironment();
  // Removed before the comparison, so that later tests in the same process do not see them; the
  // settings already hold the result.
  unsetenv("TROVIK_BACKEND_URL");
  unsetenv("TROVIK_BACKEND_ANON_KEY");
  unsetenv("TROVIK_PSEUDO_MAIL_DOMAIN");
  EXPECT_EQ(settings, (BackendSettings{"http://127.0.0.1:54321", "eyJ.local.key", "mail.test"}));
}

}  // namespace
}  // namespace trovik::host::net
