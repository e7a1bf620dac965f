#include "host/update/update_settings.h"

#include <gtest/gtest.h>

#include "tests/support/recording_logger.h"

namespace trovik::host::update {
namespace {

TEST(UpdateSettingsTest, EnvironmentValuesReplaceTheBuildsWhenSetAndNotEmpty) {
  testing::RecordingLogger log;
  const UpdateSettings build{"https://updates.example/latest.json", ""};
  EXPECT_EQ(resolveUpdateSettings(build, nullptr, nullptr, log), build);
  EXPECT_EQ(resolveUpdateSettings(build, "", "", log), build);
  EXPECT_EQ(resolveUpdateSettings(build, "http://127.0.0.1:9/m.json", nullptr, log),
            (UpdateSettings{"http://127.0.0.1:9/m.json", ""}));
  EXPECT_EQ(resolveUpdateSettings(build, nullptr, "b3RoZXI=", log),
            (UpdateSettings{"https://updates.example/latest.json", "b3RoZXI="}))
      << "a build without a key of its own takes the key given";
  EXPECT_TRUE(log.lines.empty());
}

// Regression: the environment replaced the signing key of every build, so whoever could set a
// user's environment could get their own package installed through "Update".
TEST(UpdateSettingsTest, ABuildWithAKeyOfItsOwnIgnoresTheKeyOverrideAndSaysSo) {
  testing::RecordingLogger log;
  const UpdateSettings build{"https://updates.example/latest.json", "a2V5"};
  EXPECT_EQ(resolveUpdateSettings(build, nullptr, "b3RoZXI=", log), build);
  EXPECT_EQ(log.lines,
            std::vector<std::string>{
                "update: TROVIK_UPDATE_PUBKEY ignored: this build has its own update key"});
}

}  // namespace
}  // namespace trovik::host::update
