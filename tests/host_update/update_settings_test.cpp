#include "host/update/update_settings.h"

#include <gtest/gtest.h>

namespace trovik::host::update {
namespace {

TEST(UpdateSettingsTest, EnvironmentValuesReplaceTheBuildsWhenSetAndNotEmpty) {
  const UpdateSettings build{"https://updates.example/latest.json", "a2V5"};
  EXPECT_EQ(resolveUpdateSettings(build, nullptr, nullptr), build);
  EXPECT_EQ(resolveUpdateSettings(build, "", ""), build);
  EXPECT_EQ(resolveUpdateSettings(build, "http://127.0.0.1:9/m.json", nullptr),
            (UpdateSettings{"http://127.0.0.1:9/m.json", "a2V5"}));
  EXPECT_EQ(resolveUpdateSettings(build, nullptr, "b3RoZXI="),
            (UpdateSettings{"https://updates.example/latest.json", "b3RoZXI="}));
}

}  // namespace
}  // namespace trovik::host::update
